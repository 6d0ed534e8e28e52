select rtrim(t.warehouse_no) id, rtrim(w.Warehouse_Na) name, sum({{if .Below}}t.lowlimit - t.stock{{else}}t.stock - t.uplimit{{end}}) quantity
from {{.Table}} t left join dbo.Warehouse w on w.Warehouse_No = t.warehouse_no
where {{if .Below}}t.stock < t.lowlimit{{else}}t.stock > t.uplimit{{end}} group by t.warehouse_no, w.Warehouse_Na
