select isnull(sum(quantity), 0) quantity,
isnull(sum(case when bill_type = ? then amount else 0 end), 0) -
isnull(sum(case when bill_type = ? then amount else 0 end), 0) sale_amount,
isnull(sum(case when bill_type = ? then amount else 0 end), 0) received_amount,
isnull(sum(case when bill_type = ? then amount else 0 end), 0) fee_amount from {{.Table}}
