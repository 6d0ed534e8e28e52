select a.{{.Bill}} id, a.{{.Bill}} code, a.{{.Date}} bill_date, rtrim(a.{{.PartyColumn}}) {{.PartyKey}}_id,
rtrim(a.{{.PartyColumn}}) {{.PartyKey}}_code, {{.PartyName}} {{.PartyKey}}_name, p.[Group] {{.PartyKey}}_group,
rtrim(a.Warehouse_No) warehouse_id, rtrim(a.Warehouse_No) warehouse_code,
rtrim(wt.Warehouse_Na) warehouse_name, convert(varchar(500), a.Remark) remark, sum(b.Quantity) quantity,
sum(b.{{.Price}} * b.Quantity) amount from {{.Head}} a with (nolock)
inner join {{.Lines}} b with (nolock) on b.{{.Bill}} = a.{{.Bill}}
left join {{.PartyTable}} p with (nolock) on p.{{.PartyColumn}} = a.{{.PartyColumn}}
left join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = a.Warehouse_No where a.{{.Bill}} = ?{{.Kind}}
and exists (select 1 from dbo.RightWare rw with (nolock) where rw.UserNo = ?
and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N'全部'))
and exists (select 1 from {{.PartyRights}} rp with (nolock) where rp.UserNo = ?
and (rp.{{.PartyColumn}} = a.{{.PartyColumn}} or rp.{{.PartyColumn}} = N'全部'))
group by a.{{.Bill}}, a.{{.Date}}, a.{{.PartyColumn}}, {{.PartyName}}, p.[Group], a.Warehouse_No, wt.Warehouse_Na,
convert(varchar(500), a.Remark)
