select bill_time, bill_code, vip_code, salesman_name, price, unit_price,
case when isnull(unit_price, 0) = 0 then 0 else cast(price / unit_price as decimal(18, 2)) end discount,
color, [size], size_index, sum(quantity) qty, sum(price * quantity) amount from {cells}
group by bill_time, bill_code, vip_code, salesman_name, price, unit_price, color, [size], size_index
order by bill_time, bill_code, color, size_index
