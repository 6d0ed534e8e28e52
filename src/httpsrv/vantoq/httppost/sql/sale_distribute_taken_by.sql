select top 1 DeliveryID from dbo.Delivery where SortingID = ? and isnull(DeliveryID, '') <> ''
