select top 1 DeliveryID text1 from dbo.Delivery
where SortingID = ? and isnull(DeliveryID, '') <> '' and DeliveryID <> ?
