create procedure {{.AppSchemaName}}.p_rpt_shop_retailsales_perf_sum_shop_list
    {{template "list_parameters" .}}
    {{template "shop_perf_sum_parameters" .}}
{{.WithEncryption}}
as
begin
    -- Retail performance summed by shop_code.
    set nocount on
    declare @kexpr nvarchar(200), @kcols nvarchar(1000), @knames nvarchar(1000), @out nvarchar(max)
    set @kexpr = N'rtrim(ct.Customer_ID)'
    set @kcols = N'max(rtrim(ct.Customer_ID)) shop_code, max(ct.abbrev) shop_abbrev, max(ct.Customer_Na) shop_name, max(ct.Mathod) opn_mode, max(ct.Region) region, max(ct.[group]) shop_group, max(ct.province) province, max(ct.city) city'
    set @knames = N'shop_code, shop_abbrev, shop_name, opn_mode, region, shop_group, province, city'
    set @out = N'a."shop_code",a."shop_abbrev",a."shop_name",a."opn_mode",a."region",a."shop_group",a."province",a."city",a."quantity",a."nongiveawayqty",a."sales_amount",a."cost_amount",a."unit_amount",'
        + N'a."gross_profit",a."gross_margin",a."bill_count",a."bill_over1_count",a."skc_count",a."total_skc_count",'
        + N'a."received_amount",a."backed_amount",a."vip_amount",a."vip_add_amount",a."vip_add_amount_bill_count",'
        + N'a."same_compare",a."ring_compare",a."shangqi_quantity",a."shangqi_sales_amount",a."tongqi_quantity",'
        + N'a."tongqi_sales_amount",a."liandailv",a."ldv_quantity",a."ldv_bill_count",a."sales_target_amount",'
        + N'a."sales_target_wcl",a."avg_discount",a."vip_pct",a."received_money",a."dongxiaolv"'
    {{template "shop_perf_sum_body" .}}
end
