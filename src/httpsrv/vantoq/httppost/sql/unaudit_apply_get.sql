select a.UnPostApplyID as id, a.UnPostApplyID as code, a.BillType as bill_type_name, k.id as bill_type_id,
    k.route_page_name, a.BillNo as bill_code, a.Remark as remark,
    convert(char(10), a.UnPostApplyDate, 120) as bill_date,
    convert(char(10), a.UnPostedDate, 120) as unaudited_date,
    case when a.UnPostedDate is null then 0 else 1 end as state,
    a.UnPostApplyUser as cuser_id, cu.UserName as cuser_name,
    a.UnPostedUser as upuser_id, uu.UserName as upuser_name
from dbo.UnPostApply a
left join {{.AppSchemaName}}.unaudit_bill_type k on k.name = a.BillType
left join dbo.[Right] cu on cu.UserNo = a.UnPostApplyUser
left join dbo.[Right] uu on uu.UserNo = a.UnPostedUser
where a.UnPostApplyID = ?
