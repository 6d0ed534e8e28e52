create view dbo.vn_CheckDetail
as
select * from dbo.[CheckDetail] with (nolock)
union all
select * from dbo.[CheckLDetail] with (nolock)
