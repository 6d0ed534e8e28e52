{{/*
Purchase order tracking's parameters and output list, shared by its list procedure and the
procedure that makes a new query's run.
*/ -}}

{{- define "purchase_track_parameters"}}{{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @bill_code varchar(100) = '',
    @date_scope int = 0,
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @suppliers varchar(100) = '',
    @provinces varchar(100) = '',
    @cities varchar(100) = '',
    @goodses varchar(100) = '',
    @brands varchar(100) = '',
    @categories varchar(100) = '',
    @years varchar(100) = '',
    @seasons varchar(100) = '',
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
