select case when exists (select 1 from dbo.Purchase where Supply_No = ?)
or exists (select 1 from dbo.Pureceipt where Supply_No = ?)
or exists (select 1 from dbo.PuReturn where Supply_No = ?)
or exists (select 1 from dbo.ShopTin where Supply_No = ?)
or exists (select 1 from dbo.Dealereturn where Supply_No = ?)
or exists (select 1 from dbo.Payments where Supply_No = ?) then 1 else 0 end used
