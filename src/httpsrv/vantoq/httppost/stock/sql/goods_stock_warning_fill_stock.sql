update t set {{.Column}} = isnull((select sum({{.Sizes}}) from dbo.{{.Ledger}} a with (nolock)
inner join dbo.{{.Ledger}}Detail d with (nolock) on d.StockCode = a.StockCode
where a.{{.Key}} = t.{{.Place}} and a.Goods_No = t.goods_no and d.ColorID = t.colorid), 0) from {{.Table}} t
