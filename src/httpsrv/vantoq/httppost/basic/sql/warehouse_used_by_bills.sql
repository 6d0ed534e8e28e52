select case when exists (select 1 from dbo.Delivery where Warehouse_No = ?)
or exists (select 1 from dbo.Dealereturn where Warehouse_No = ?)
or exists (select 1 from dbo.Pureceipt where Warehouse_No = ?)
or exists (select 1 from dbo.PuReturn where Warehouse_No = ?)
or exists (select 1 from dbo.Sorting where Warehouse_No = ?)
or exists (select 1 from dbo.ShopTin where FmWarehouse_No = ?) then 1 else 0 end used
