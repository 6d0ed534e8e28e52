{{/*
Purchase order tracking's parameters and output list, shared by its list procedure and the
procedure that makes a new query's run.
*/ -}}

{{- define "purchase_track_parameters"}}{{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''{{end -}}

{{- /* The output list @fields: the server's @rawoutfields, or every column. */ -}}
{{- define "purchase_track_fields"}}set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."bill_code",a."bill_date",a."supplier_code",a."supplier_abbrev",a."goods_code",a."avatar_url",'
            + N'a."goods_name",a."color_code",a."color_name",a."size",a."order_qty",a."order_amount",'
            + N'a."received_qty",a."received_amount",a."returned_qty",a."returned_amount",a."net_received_qty",'
            + N'a."net_received_amount",a."owed_qty",a."owed_amount",a."supplier_name",a."province",a."city",'
            + N'a."category",a."brand",a."sex",a."year",a."season"' end
    set @fields = replace(replace(replace(replace(@fields, char(10), N''), char(13), N''), char(9), N''), N' ', N''){{end -}}
