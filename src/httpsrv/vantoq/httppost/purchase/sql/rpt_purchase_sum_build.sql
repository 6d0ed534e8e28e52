{{if .Into}}{{else}}insert into {{.Table}}(supply_no,goods_no,qty,amount,unit_amount,supply_name,ptype) {{end -}}
select rtrim(a.supply_no) supply_no, rtrim(b.goods_no) goods_no, {{.Sign}}sum(b.Quantity) qty,
{{.Sign}}sum(b.UnitPrice*b.Quantity) amount, {{.Sign}}sum(g.UnitPrice*b.Quantity) unit_amount,
rtrim(st.supply_abv) supply_name, {{.Ptype}} ptype{{if .Into}} into {{.Table}}{{end}}
from {{.Head}} a with(nolock) inner join {{.Lines}} b with(nolock) on a.{{.Key}}=b.{{.Key}}
inner join dbo.Supply st with(nolock) on a.supply_no=st.supply_no
inner join dbo.goods g with(nolock) on b.goods_no=g.goods_no
where a.Posted=1 and isnull(g.shutout,0) = 0 and isnull(st.shutout,0) = 0{{.Terms}}
group by rtrim(a.supply_no), rtrim(b.goods_no), rtrim(st.supply_abv)
