create procedure {{.AppSchemaName}}.p_rpt_shop_retailsales_perf_sum_region_list
    {{template "list_parameters" .}}
    {{template "shop_perf_sum_parameters" .}}
{{.WithEncryption}}
as
begin
    -- Retail performance summed by region.
    set nocount on
    declare @kexpr nvarchar(200), @kcols nvarchar(1000), @knames nvarchar(1000), @out nvarchar(max)
    set @kexpr = N'isnull(ct.Region, '''')'
    set @kcols = N'max(isnull(ct.Region, '''')) region'
    set @knames = N'region'
    set @out = N'a."region",' + {{template "shop_perf_sum_measures" .}}
    {{template "shop_perf_sum_body" .}}
end
