select t.item kind, convert(char(10), t.BillDate, 120) bill_date, t.BillID bill_no, t.salesman, t.amount,
isnull(t.quantity, 0) quantity, isnull(t.remark, '') remark, isnull(rtrim(u.UserName), '') operator_name,
t.created_at input_date from {{.Table}} t left join [Right] u on u.UserNo = t.cuserid
order by t.BillDate, t.created_at, t.BillID
