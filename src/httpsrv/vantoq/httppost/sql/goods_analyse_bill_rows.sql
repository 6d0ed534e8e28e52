{{.Head}}{{.Columns}} from {{.Bills}} a with (nolock){{.PartnerJoin}}
inner join {{.Lines}} b with (nolock) on a.{{.BillKey}} = b.{{.BillKey}}
inner join {{.Details}} c with (nolock) on b.{{.LineKey}} = c.{{.LineKey}}
where a.Posted = 1{{.Cond}}{{.PartnerCond}}
