create procedure {{.AppSchemaName}}.p_rpt_shop_retailsales_perf_sum_group_list
    {{template "list_parameters" .}}
    {{template "shop_perf_sum_parameters" .}}
{{.WithEncryption}}
as
begin
    -- Retail performance summed by shop_group.
    set nocount on
    declare @kexpr nvarchar(200), @kcols nvarchar(1000), @knames nvarchar(1000), @out nvarchar(max)
    set @kexpr = N'isnull(ct.[group], '''')'
    set @kcols = N'max(isnull(ct.[group], '''')) shop_group'
    set @knames = N'shop_group'
    set @out = N'a."shop_group",' + {{template "shop_perf_sum_measures" .}}
    {{template "shop_perf_sum_body" .}}
end
