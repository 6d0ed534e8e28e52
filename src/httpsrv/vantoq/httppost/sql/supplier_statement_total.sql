select isnull(sum(quantity), 0) quantity,
isnull(sum(case when bill_type = ? then amount else 0 end), 0) -
isnull(sum(case when bill_type = ? then amount else 0 end), 0) purchase_amount,
isnull(sum(case when bill_type = ? then amount else 0 end), 0) paid_amount,
isnull(sum(case when bill_type = ? then amount else 0 end), 0) fee_amount from {{.Table}}
