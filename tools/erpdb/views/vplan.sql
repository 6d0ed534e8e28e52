-- The cost of each goods as the ERP plans it. Made only when missing: an ERP database keeps its
-- own view.
if object_id(N'dbo.vplan', N'V') is null
    exec(N'create view dbo.vplan
as
select p.Goods_No, p.MachiningPrice CostPrice
from dbo.[Plan] p')
