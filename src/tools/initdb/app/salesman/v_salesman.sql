-- One row per ERP shop assistant with its own row and the customer row of its shop; the own
-- columns are null until that row is made.
create view {{.AppSchemaName}}.v_salesman
as
select
    a.BuisnessManID as id,
    rtrim(a.BuisnessManID) as code,
    a.Name as name,
    case when a.ShutOut = 1 then 0 else 1 end as state,
    case when a.Marriage = 1 then 1 else 0 end as married,
    a.Tel1 as mobile,
    a.Sex as sex,
    convert(varchar(10), a.WorkDate, 120) as work_date,
    convert(varchar(10), a.BirthDate, 120) as birthdate,
    rtrim(a.CustomerID) as shop_id,
    rtrim(a.CustomerID) as shop_code,
    c.Abbrev as shop_abbrev,
    c.Customer_Na as shop_name,
    b.avatar_url,
    b.static_file_id,
    a.Remark as remark,
    b.cuserid,
    b.uuserid,
    b.created_at,
    b.updated_at
from dbo.BuisnessMan a with (nolock)
left join {{.AppSchemaName}}.salesman b with (nolock) on b.id = a.BuisnessManID
left join dbo.Customer c with (nolock) on c.Customer_ID = a.CustomerID
