create view dbo.vn_CheckGoods
as
select * from dbo.[CheckGoods] with (nolock)
union all
select * from dbo.[CheckLGoods] with (nolock)
