create view {{.AppSchemaName}}.v_warehouse
as
select
    a.Warehouse_No as id,
    rtrim(a.Warehouse_No) as code,
    a.Warehouse_Na as name,
    case when a.ShutOut = 1 then 0 else 1 end as state,
    a.Tele as tel,
    rtrim(a.Keyman) as contact,
    a.address,
    a.region,
    b.mobile,
    b.avatar_url,
    b.static_file_id,
    b.province,
    b.city,
    b.district,
    b.location_code,
    b.order_index,
    b.remark,
    b.cuserid,
    b.uuserid,
    b.created_at,
    b.updated_at,
    a.Company_ID as company_id,
    c.Company_Na as company_name
from dbo.Warehouse a with (nolock)
left join dbo.Company c with (nolock) on c.Company_ID = a.Company_ID
left join {{.AppSchemaName}}.warehouse b with (nolock) on b.id = a.Warehouse_No
