create view {{.AppSchemaName}}.v_user
as
select
    a.UserNo as id,
    rtrim(a.UserNo) as code,
    a.UserName as name,
    case when a.ShutOut = 1 then 0 else 1 end as state,
    a.MobileTel as mobile,
    b.email,
    b.gender,
    b.avatar_url,
    b.static_file_id,
    b.can_login,
    b.add_bill_page_id,
    b.default_customer_id,
    b.default_warehouse_id,
    b.default_supplier_id,
    b.bill_goods_manual_load,
    b.isadmin,
    b.max_login_count,
    b.remark,
    b.cuserid,
    b.uuserid,
    b.created_at,
    b.updated_at,
    c.Abbrev as default_customer_abbrev,
    c.Customer_Na as default_customer_name,
    c.Discount as default_customer_discount,
    w.Warehouse_Na as default_warehouse_name,
    s.name as default_supplier_name,
    s.discount as default_supplier_discount,
    b.mobile_ui_id,
    b.custom_ui_id,
    b.mobile_ui_list,
    b.bind_pf_salesman_id,
    b.bind_pf_salesman_id as bind_pf_salesman_name,
    b.position,
    b.superior_id,
    u.UserName as superior_name,
    b.work1b,
    b.work1e,
    b.work2b,
    b.work2e
from dbo.[Right] a with (nolock)
left join {{.AppSchemaName}}.ztuser b with (nolock) on b.id = a.UserNo
left join dbo.Customer c with (nolock) on c.Customer_ID = b.default_customer_id
left join dbo.Warehouse w with (nolock) on w.Warehouse_No = b.default_warehouse_id
left join {{.AppSchemaName}}.v_supplier s on s.id = b.default_supplier_id
left join dbo.[Right] u with (nolock) on u.UserNo = b.superior_id
