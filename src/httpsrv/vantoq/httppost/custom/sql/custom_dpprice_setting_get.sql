select cast(a.id as varchar(20)) id, a.dptype, a.brand, a.category, a.series, a.item, a.multi, a.[add],
a.[round], a.tail_num, a.cuserid, a.created_at, u.UserName cuser_name,
case when a.dptype = 'unit_price' then N'吊牌价'
when a.dptype like 'unit[_]price%' and len(a.dptype) <= 12 and substring(a.dptype, 11, 2) in
('2', '3', '4', '5', '6', '7', '8', '9', '10', '11', '12') then N'吊牌价' + substring(a.dptype, 11, 2)
else 'UNKNOWN' end dptype_name
from {{.AppSchemaName}}.custom_dpprice_setting a left join dbo.[Right] u on u.UserNo = a.cuserid where a.id = ?
