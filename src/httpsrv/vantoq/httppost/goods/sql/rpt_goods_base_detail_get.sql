select rtrim(a.Goods_No) id, rtrim(a.Goods_No) code, a.Goods_Name name, a.HelpRemember mnemonic_code,
a.manufacturer manufacturer_name, {{.SupplierGoodsCode}}a.UnitPrice unit_price, a.DpPrice2 unit_price2, a.DpPrice3 unit_price3, p.CostPrice cost_price,
convert(varchar(10), a.NewOld, 120) put_date, convert(varchar(10), a.Input_Date, 120) created_at,
s.Supply_Abv supplier_name, a.brand, a.category, a.category2, a.material, a.sex, a.[year] [year],
a.season, a.[range] series, a.pattern style,
replace(replace(replace(a.item, char(10), ''), char(13), ''), char(9), '') item,
replace(replace(replace(a.goodsremark, char(10), ''), char(13), ''), char(9), '') remark,
a.ProducingArea made_in, a.ExecuteStandard execute_standard, a.SafeCategory safe_category,
a.InsideMaterial inside_material, a.FillMaterial fill_material, a.definition1, a.definition2,
a.definition3, a.definition4, a.definition5, a.definition6
from dbo.Goods a left join dbo.vplan p on p.Goods_No = a.Goods_No
left join dbo.Supply s on s.Supply_No = a.Supply_No where a.Goods_No = ?
