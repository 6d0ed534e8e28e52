create function {{.AppSchemaName}}.f_get_goods_unitprice_field_by_batch(@customer_id varchar(100))
returns varchar(50)
{{.WithEncryption}}
as
begin
    declare @found bit, @price_type nvarchar(50)

    select @found = 1, @price_type = BalancePriceType
    from dbo.Customer with (nolock)
    where Customer_ID = @customer_id

    -- An unknown customer has no price column at all.
    if @found is null
        return null

    return case @price_type
        when N'吊牌价2' then 'DpPrice2'
        when N'吊牌价3' then 'DpPrice3'
        when N'吊牌价4' then 'DpPrice4'
        when N'吊牌价5' then 'DpPrice5'
        when N'吊牌价6' then 'DpPrice6'
        when N'吊牌价7' then 'DpPrice7'
        when N'吊牌价8' then 'DpPrice8'
        when N'吊牌价9' then 'DpPrice9'
        when N'吊牌价10' then 'DpPrice10'
        when N'吊牌价11' then 'DpPrice11'
        when N'吊牌价12' then 'DpPrice12'
        else 'UnitPrice'
    end
end
