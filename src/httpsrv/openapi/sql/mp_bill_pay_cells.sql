select id,sum(amount) amount from (select p.Payment id,p.Amount amount from dbo.Payment p with (nolock)
where p.{{.Link}} = ? and isnull(p.Posted,0)=1
union all select N'抹零',-c.Amount from dbo.Charges c with (nolock) where c.{{.Link}} = ? and isnull(c.Posted,0)=1 and c.Item=N'抹零'
union all select N'快递费',c.Amount from dbo.Charges c with (nolock) where c.{{.Link}} = ? and isnull(c.Posted,0)=1 and c.Item=N'快递费') t
group by id
