select case when exists (select 1 from dbo.[Check] where Customer_ID = ?)
or exists (select 1 from dbo.CheckL where Customer_ID = ?)
or exists (select 1 from dbo.ShopTin where TinShop = ? or ToutShop = ?)
or exists (select 1 from dbo.ShopTout where ToutShop = ? or TinShop = ?)
or exists (select 1 from dbo.Dealereturn where Customer_ID = ?)
or exists (select 1 from dbo.Balance where Customer_ID = ?)
or exists (select 1 from dbo.CStock where Customer_ID = ?) then 1 else 0 end used
