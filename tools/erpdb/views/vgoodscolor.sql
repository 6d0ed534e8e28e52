-- The colours of each goods with their names; a colour missing from DictColor is named ''.
if object_id(N'dbo.[vgoodscolor]', N'V') is null
exec(N'create view dbo.vgoodscolor as
select gc.Goods_No goods_no, gc.ColorID, isnull(c.Color, '''') color
from dbo.GoodsColor gc
left join dbo.DictColor c on c.ColorID = gc.ColorID')
