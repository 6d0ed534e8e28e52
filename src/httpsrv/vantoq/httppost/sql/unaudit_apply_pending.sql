select top 1 convert(char(23), a.UnPostedDate, 121) as unposted_date, a.BillNo as bill_no, k.id as kind_id
from dbo.UnPostApply a
left join {{.AppSchemaName}}.unaudit_bill_type k on k.name = a.BillType
where a.UnPostApplyID = ?
