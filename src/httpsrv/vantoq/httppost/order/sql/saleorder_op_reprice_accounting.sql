update l set l.Price = (select top 1 p.price from {{.Prices}} p where p.goods_no = l.Goods_No order by case when p.price = l.Price then 0 else 1 end, p.ordidx),
l.Amount = l.Quantity * (select top 1 p.price from {{.Prices}} p where p.goods_no = l.Goods_No order by case when p.price = l.Price then 0 else 1 end, p.ordidx)
{{- if .ByAccountingId}} from AccountingList l inner join Accounting a on a.AccountingID = l.AccountingID where a.ModuleID = ? and a.BillID = ?
{{- else}} from AccountingList l where l.ModuleID = ? and l.BillID = ?{{end}}
and exists (select 1 from {{.Prices}} p where p.goods_no = l.Goods_No)
