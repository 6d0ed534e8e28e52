create view {{.AppSchemaName}}.v_supplier
as
select
    a.Supply_No as id,
    rtrim(a.Supply_No) as code,
    a.Supply_Na as name,
    a.WebAddress as website,
    a.E_Mail as email,
    a.Tele1 as mobile,
    a.Tele2 as tel,
    a.Keyman as contact,
    a.Province as province,
    a.City as city,
    a.Address as address,
    case when a.ShutOut = 1 then 0 else 1 end as state,
    a.Remark as remark,
    a.Bank as bank_name,
    a.Accounts as bank_account_no,
    a.AccountsName as bank_account,
    b.avatar_url,
    b.static_file_id,
    isnull(b.discount, 1) as discount,
    b.district,
    b.location_code,
    b.order_index,
    b.cuserid,
    b.uuserid,
    b.created_at,
    b.updated_at,
    a.[Group] as group_id,
    a.[Group] as group_name,
    a.fax
from dbo.Supply a with (nolock)
left join {{.AppSchemaName}}.supplier b with (nolock) on b.id = a.Supply_No
