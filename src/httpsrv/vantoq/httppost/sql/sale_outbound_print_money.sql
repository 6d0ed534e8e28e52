select (select isnull(sum(Amount), 0) from dbo.Payment where DeliveryID = ? and Posted = 1) receipt_amount,
    (select isnull(sum(Amount), 0) from dbo.Charges where DeliveryID = ? and Posted = 1) fee_amount
