-- The header of a purchase order page: the supplier by its abbreviation.
select a.Purchase_ID id, rtrim(a.Supply_No) supplier_id, rtrim(st.Supply_Abv) supplier_name,
    convert(varchar(10), a.Purch_Date, 120) bill_date, convert(varchar(19), a.PostedDate, 120) audit_date,
    a.Remark remark
from (select cast(? as int) abbrev, cast(? as int) ordinary, cast(? as varchar(100)) id) p
inner join dbo.[Purchase] a with (nolock) on a.Purchase_ID = p.id
left join dbo.Supply st with (nolock) on st.Supply_No = a.Supply_No
