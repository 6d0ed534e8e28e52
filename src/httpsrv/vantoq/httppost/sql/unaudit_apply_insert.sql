insert into dbo.UnPostApply (UnPostApplyID, UnPostApplyUser, UnPostApplyDate, BillType, BillNo, Remark)
values (?, ?, dateadd(dd, datediff(dd, 0, getdate()), 0), ?, ?, ?)
