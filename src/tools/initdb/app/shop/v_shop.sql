-- Every ERP customer that is a shop by its operating mode, with the shop's own row; the own
-- columns are null until that row is made.
create view {{.AppSchemaName}}.v_shop
as
select
    a.Customer_ID as id,
    rtrim(a.Customer_ID) as code,
    a.Customer_Na as name,
    a.Abbrev as abbrev,
    case when a.ShutOut = 1 then 0 else 1 end as state,
    a.Email as email,
    a.Keyman as contact,
    a.Tel2 as tel,
    a.Tel1 as mobile,
    a.Province as province,
    a.City as city,
    a.Address as address,
    a.Remark as remark,
    b.created_at,
    b.avatar_url,
    b.static_file_id,
    b.district,
    b.location_code,
    b.cuserid,
    b.uuserid,
    b.updated_at,
    a.Region as region_id,
    a.Region as region_name,
    a.Mathod as opn_mode
from dbo.Customer a with (nolock)
left join {{.AppSchemaName}}.shop b with (nolock) on b.id = a.Customer_ID
where a.Mathod in (N'自营', N'专柜', N'加盟', N'代理')
