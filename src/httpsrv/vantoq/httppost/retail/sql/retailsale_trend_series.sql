{{.Steps}} select {{.Day}} [{{.Key}}],ISNULL(t.qty,0) qty,ISNULL(t.amount,0) amount,ISNULL(t.qty2,0) qty2,ISNULL(t.amount2,0) amount2
from sdates s left join {{.Series}} t on {{.Day}}=t.[{{.Key}}] where {{.Day}}>=? order by 1
