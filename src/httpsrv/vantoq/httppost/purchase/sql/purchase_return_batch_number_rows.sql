update w set w.order_index=p.pos from {{.Work}} w
inner join (select supplier_id,goods_id,price,remark,k,row_number() over(partition by supplier_id,k order by goods_id,price,remark) pos
  from (select distinct supplier_id,goods_id,price,remark,sign(quantity) k from {{.Work}} where quantity<>0) d) p
on p.supplier_id=w.supplier_id and p.goods_id=w.goods_id and p.k=sign(w.quantity)
and (p.price=w.price or (p.price is null and w.price is null)) and (p.remark=w.remark or (p.remark is null and w.remark is null))
