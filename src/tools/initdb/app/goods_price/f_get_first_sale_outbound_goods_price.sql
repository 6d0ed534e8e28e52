create function {{.AppSchemaName}}.f_get_first_sale_outbound_goods_price(@goods_id varchar(100), @customer_id varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    declare @price decimal(18, 2)

    -- The first posted delivery of the goods to the customer, of any bill type.
    select top 1 @price = b.UnitPrice
    from dbo.Delivery a with (nolock)
    inner join dbo.DeliveryGoods b with (nolock) on b.DeliveryID = a.DeliveryID
    where a.Customer_ID = @customer_id and b.Goods_No = @goods_id and a.Posted = 1
    order by a.Delivery_Date, a.DeliveryID

    return isnull(@price, 0)
end
