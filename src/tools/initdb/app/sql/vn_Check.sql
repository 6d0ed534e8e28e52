create view dbo.vn_Check
as
select * from dbo.[Check] with (nolock)
union all
select * from dbo.[CheckL] with (nolock)
