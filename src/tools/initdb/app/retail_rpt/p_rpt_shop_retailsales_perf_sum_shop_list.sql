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
    set @out = N'a."shop_code",a."shop_abbrev",a."shop_name",a."opn_mode",a."region",a."shop_group",a."province",a."city",' + {{template "shop_perf_sum_measures" .}}
    {{template "shop_perf_sum_body" .}}
end
