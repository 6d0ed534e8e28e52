select sum(quantity) quantity, sum(amount) amount, sum(unit_amount) unit_amount, sum(received_amount) received_amount,
sum(vip_quantity) vip_quantity, sum(vip_amount) vip_amount, sum(sanke_quantity) sanke_quantity,
sum(sanke_amount) sanke_amount, sum(bill_count) bill_count, sum(bill_over1_count) bill_over1_count,
sum(vip_new_count) vip_new_count, sum(ldv_quantity) ldv_quantity, sum(ldv_bill_count) ldv_bill_count,
case when isnull(sum(bill_count), 0) = 0 then cast(0 as decimal(18, 2))
else cast(sum(amount) / sum(bill_count) as decimal(18, 2)) end kedanjia,
case when isnull(sum(quantity), 0) = 0 then cast(0 as decimal(18, 2))
else cast(sum(amount) / sum(quantity) as decimal(18, 2)) end jiandanjia,
case when isnull(sum(ldv_bill_count), 0) = 0 then cast(0 as decimal(18, 2))
else cast(cast(sum(ldv_quantity) as decimal(18, 4)) / sum(ldv_bill_count) as decimal(18, 2)) end liandailv
from {table}
