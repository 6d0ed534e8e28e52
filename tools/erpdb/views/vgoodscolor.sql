-- The colours of each goods with their names; a colour missing from DictColor has an empty name.
-- Made only when missing: an ERP database keeps its own view.
if object_id(N'dbo.vgoodscolor', N'V') is null
    exec(N'create view dbo.vgoodscolor
as
select gc.Goods_No goods_no, gc.ColorID ColorID, isnull(dc.Color, '''') color
from dbo.GoodsColor gc
left join dbo.DictColor dc on dc.ColorID = gc.ColorID')
