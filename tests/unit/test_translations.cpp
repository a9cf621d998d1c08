/*
 * Checks the packaged translation table and the lookup built on it, so that a missing, misspelt or
 * misaligned text fails here and not on a screen. Literal key lists are compared with what
 * AppLocalizations holds for Khmer, English and Chinese, while TranslationTable::parse is also run
 * directly on the built-in text and on small or deliberately damaged tables. Qt Test runs each
 * slot on its own and calls the matching "_data" slot first to build its cases. Every test makes
 * the objects it needs; the one state shared between them is the process-wide default locale,
 * which DefaultLocale puts back.
 */
#include "l10n/app_localizations.h"
#include "l10n/translation_table.h"
#include "test_registry.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace test_translations {

namespace {
// Every key the screens and printed documents look up, by family of screens.
const char* const screenKeys =
    // Shell (7)
    "select_language no_internet_title no_internet_desc check_wifi_or_data_hint connection_restored "
    "checking_connection retry_connection "
    // Client setup (22)
    "app_title enter_pin enter_pin_hint system_config client_setup save_and_reload config_updated_success "
    "failed_connect_api enter_client_code_hint invalid_client_code client_code continue_caps "
    "select_your_branch bind_pos_location finalize_setup connection_error failed_select_branch "
    "security_verification enter_pin_access_config invalid_pin_try_again api_connection_string "
    "long_press_settings_hint "
    // Sale screen (46)
    "minimize_app language logout lockout print_order_pass shift_sales switch_light switch_dark refresh "
    "confirm_logout confirm_logout_msg open_cash_drawer clear_search store_profile_saved_success "
    "reloading_data_api all_data_reloaded generating_printing_order_pass order_pass_printed_success "
    "select_floor_table_first product_out_of_stock select_serials search_serial_hint required_serials "
    "selected_serials_count no_available_serials add_selected_serials serial_tag lot_tag exp_tag "
    "size_variation add_to_order notifications mark_as_read ticket enter_product_search promo "
    "customize_product scan_scale_label item_or_card_not_found total_products_available "
    "products_found_count search_products_title scan_barcode dismiss loading_order_details "
    "failed_to_load_order_details "
    // Cart panel (43)
    "print_bill send_kitchen clear supervisor_auth_required supervisor_pin_required_msg authorize "
    "supervisor_auth_failed send_pending_to_kitchen_before_bill_checkout cannot_exceed_available_stock "
    "printing_bill_toast qty_must_be_gt_0 remove_all clear_or_delete_order_msg clear_items delete_order "
    "void_order_confirm change_select_table reload_order_items order_pass_list sending_kitchen_dots "
    "enter_pass_code cart_is_empty void_item void_item_confirm price_per_item quantity_colon item_total "
    "original_subtotal total_discount new_price subtotal_colon discount_applied estimated_total "
    "add_edit_comment enter_comment_hint quick_presets apply apply_invoice_discount original_price_colon "
    "current_subtotal_colon discount_value percent_symbol amount_currency "
    // Checkout and payment (33)
    "scan_card select_membership_card_payment scan_nfc_rfid available_balance order_total "
    "card_number_colon holder_colon authorize_nfc_prompt rescan_card membership_payment_error "
    "finalize_payment proceed_to_paid secure_payment quick_cash_suggestions total_cash_received_colon "
    "change_to_return_colon cardholder_name card_suffix_last4 approval_code scan_to_pay_khqr "
    "failed_load_qr sufficient_balance insufficient_balance_short no_membership_scanned print_receipt "
    "done enter_reference total_due_colon account_name_colon account_number_colon reference_required_caption "
    "reference_optional_caption tap_to_enter_reference "
    // Printed receipts (20)
    "username close_shift_report total_shift_balance total_invoice_discount membership_card_summary "
    "sales_report sales_history_report total_items_sold voided_invoices gross_sales actual_cash_label "
    "withdrawal registration method amt_usd amt_khr order_pass_caps scan_qr_self_order thank_you_business "
    "powered_by_kirralo "
    // Tables (47)
    "merge_tables split_bill back apply_layout items_per_row tables_auto_arranged "
    "table_items_moved_success failed_move_table_items order_split_success "
    "send_pending_to_kitchen_before_split send_pending_to_kitchen_before_merge refreshing_tables "
    "tables_refreshed only_occupied_tables_merged merging_tables tables_merged_success "
    "failed_merge_tables move select_order_table unpaid_order_pass_invoices no_unpaid_order_pass_invoices "
    "empty_caps auto_arrange_layout select_tables_per_row_hint custom_count_colon auto "
    "dine_in_merge_title dine_in_select_floor_title cancel_merge merge_tables_select_target "
    "merge_tables_select_sources select_target_table_hint consolidate_sources_into_target "
    "select_source_tables sources_selected confirm_merge next_select_target auto_arrange row_short "
    "by_dragged_position editing_layout select_target_floor_table no_other_tables_floor split_order_desc "
    "available_qty_colon split_total_colon failed_to_load_tables "
    // Shifts (58)
    "language_km language_en language_zh table_details shift open_shift print reprint confirm current_shift date_range "
    "date_range_from_to "
    "search_invoice_hint no_sales_records print_sales_history printing_sales_history report_type print_in_language "
    "listed_total "
    "receipt_colon voided_caps date_colon service_type_colon payment_method_colon "
    "void_confirm_msg actual_cash_balance_usd actual_cash_balance_khr closing_notes_label "
    "reprinting_report_in_language receipt closing_shift_printing voided "
    "any_discrepancies reprint_in_language closed_status opening_float cash_sales card_sales qr_sales "
    "actual_cash_closing started ended error_fetching_shifts open_shift_subtitle exchange_rate_colon "
    "close_current_shift dual_currency rate total_with_currency total_sale_cash card_qr_sales "
    "print_close_shift_report no_closed_shifts_found uncleared_orders_close_shift_title "
    "uncleared_orders_close_shift_desc select_print_language opening_float_negative opening_float_invalid "
    "order_pass_print_failed "
    "print_bill_failed kitchen_station_no_printer order_pass_ticket_print_failed counted_cash_invalid "
    // Membership cards (125)
    "status clear_cart register_member add_customer scan_membership_card card_scan_auth_required "
    "cancel_authorization add_new_customer customer_name_req phone_number_req email_optional "
    "address_optional notes_optional customer_notes_hint save_customer scan_rfid_nfc_card "
    "edit_card_customer_details edit_card search_again clock_in break_in break_out clock_out "
    "employee_attendance_tracker tap_card_to_clock processing_attendance_scan step of_steps time_label "
    "late worked scan_recorded_success failed_to_record_attendance connection_error_try_again "
    "error_already_clocked_out scan_or_search_employee scan_or_search_employee_hint tap_to_scan_card "
    "card_not_found_for_employee search_employee_hint card_scanned card_name_code_req clear_chip "
    "tap_physical_card_hint save_changes register_new_membership_card select_customer_req "
    "quick_add_customer card_code_auto_gen_hint please_enter_cust_name please_enter_phone "
    "rfid_chip_scanned cust_name_phone_req card_name_code_req_err free_registration "
    "registration_fee_colon initial_deposit_req total_to_pay_colon payment_method_bold notes_bold "
    "register_card_btn current_balance_colon topup_amount_req ref_trans_no confirm_topup "
    "available_balance_colon withdraw_amount_req ref_reason confirm_withdraw select_card_prompt "
    "back_to_cards_list balance_caps edit_details withdraw no_trans_history no_membership_card_found "
    "no_membership_card_found_query "
    "search_error customer_created_success failed_fetch_customers card_registered_success gender male "
    "female other eg_customer_name eg_phone_number eg_email eg_address eg_card_code tap_rfid_nfc_card "
    "registration_notes_hint top_up_card_title top_up_notes_hint withdraw_balance_title "
    "withdraw_notes_hint search_membership_cards eg_search_card_hint eg_customer_search_hint "
    "register_card invalid_amount_positive topup_auth_required topup_success withdrawal_auth_required "
    "withdrawal_success card_customer_updated topup_auth_title withdrawal_auth_title topup_action "
    "withdrawal_action never_expires cannot_attach_inactive_customer customer_label card_information "
    "customer_information search_card_filter_hint transaction_history break_started_success "
    "break_ended_success clocked_out_success_hours clocked_in_success_status error_employee_not_found "
    "error_completed_4_scans employee_found error_employee_not_found_query employee_card_updated "
    // Printer setup (72)
    "test_print ip_address port open_cash_print_bill open_cash_paid auto_print_paid "
    "order_ticket_settings_desc printer_logs no_paired_bt_devices no_devices_detected items_ordered "
    "amount_paid_label sales_history_template no_printer_locations_webadmin connection_type "
    "none_do_not_print builtin_pos_58mm builtin_pos_80mm network_pos_80mm store_name_colon "
    "open_success_payment_dialog auto_print_kitchen_print_bill auto_print_kitchen_print_receipt "
    "label_command_language bluetooth_pos_58mm bluetooth_pos_80mm contact_colon "
    "printer_config_saved_success test_print_sent_success clear_logs logs label_width_mm label_height_mm "
    "label_horizontal_shift_mm usb_serial_port refresh_ports paired_bt_printer refresh_bt_devices "
    "chunk_size_bytes chunk_delay_ms blank_space_lines enter_barcode_hint camera_scanner "
    "welcome_ready_to_order verify_items_pricing_hint waiting_for_payment complete_transaction_hint "
    "cash_payment cash_received_sec change_to_return change_sec card_payment card_terminal_hint "
    "waiting_for_qr thank_you_collect_receipt your_order_details note_colon item_barcode_reader "
    "listening_for_barcode ready_to_scan scan_item_hint scanned_prefix continuous_scan_mode "
    "scale_label_reader scale_label_hint scale_label_format_hint scale_label_format_title "
    "scale_label_format_desc scale_label_enter_hint invalid_scale_label scale_label_example weight "
    // Layout designers for receipts (42)
    "preset_photo_style preset_standard preset_compact template_header_section template_metadata_section "
    "template_items_section template_dividers_section live_preview divider_between_items "
    "divider_style_dotted divider_style_dashed divider_style_solid test_print_kitchen "
    "template_saved_success receipt_template_saved_success test_print_receipt preset_receipt_photo_style "
    "preset_receipt_standard preset_receipt_compact preset_receipt_minimalist header_bar_style "
    "header_bar_inverted header_bar_bordered header_bar_underlined header_bar_plain column_item_label "
    "column_qty_label column_price_label payment_box_style summary_style summary_style_photo "
    "summary_style_detailed summary_style_both header_layout header_layout_compact header_layout_stacked "
    "sales_history_template_saved_success include_category_subtotals include_voided_invoices "
    "template_settings preview_report test_print_sales_history "
    // Item (112)
    "submit applicable_branches all_branches all_branches_hint filter_by_branch price item_name "
    "cost_price active_status delete_item category_name delete_category store_name_label contact_label "
    "address_label override_webadmin_title override_webadmin_desc order_pass_config enable_print_qr_pass "
    "enable_print_qr_pass_desc feature_payment_config enable_membership_desc enable_card_payment_desc "
    "require_kitchen_before_bill require_kitchen_before_bill_desc business_type business_type_desc "
    "business_type_restaurant business_type_cafe business_type_retail default_service_type "
    "default_service_type_desc store_profile_details add_item edit_item sku_label wholesale_price "
    "track_stock stock_quantity low_stock_threshold tap_to_upload_image parent_category is_active "
    "printer_location select_printer_location_optional none_default deduction_unit purchasing_unit "
    "category_name_required category_updated_success category_created_success category_deleted_success "
    "fill_required_fields sku_required_track_stock barcode_already_exists item_updated_success "
    "item_created_success item_deleted_success delete_failed eg_beverages eg_cappuccino eg_item_code "
    "eg_barcode eg_price currency_config base_currency exchange_rate_usd_khr no_categories_found "
    "no_items_found inactive scale_label_scanner_setting scale_label_scanner_desc composite_item "
    "composite_item_desc recipe_ingredients add_ingredient select_ingredient total_cost "
    "applies_to_variant all_variants variants variants_desc variant_name add_single_row add_bulk_variants "
    "modifiers shared_modifiers item_specific_modifiers add_item_modifier group_name modifier_type "
    "type_required type_optional type_instructional add_option option_name create_shared_modifier "
    "edit_shared_modifier delete_shared_modifier scope scope_global scope_category scope_product "
    "target_categories target_products no_shared_modifiers no_item_modifiers no_variants no_ingredients "
    "options_choices free items_tab "
    // Used by screens of several of the families above (109)
    "invalid_pin rate_limit_exceeded exit_app exit_confirm cancel save delete edit search categories all "
    "subtotal discount tax total checkout cash card membership_card cashier starting_cash total_sales "
    "close_shift sales_history shift_history printer_routing store_profile manage_categories manage_items "
    "items qty notes void_order top_up close auto_default barcode auto_cut auto_cut_desc "
    "order_ticket_settings kitchen_template_designer kitchen_template_desc receipt_template_designer "
    "receipt_template_desc print_store_logo print_store_logo_desc print_location_store_name "
    "print_location_store_name_desc print_ticket_title print_ticket_title_desc print_order_waiting_number "
    "print_order_waiting_number_desc order_waiting_number reset_waiting_number "
    "waiting_number_reset_success redeem configuration_options business_type_attendance_tracker "
    "employee_card sales_history_printed summary_report sales_by_items_category "
    "sales_history_template_desc sales_history_template_designer category_subtotal sections_to_print "
    "include_financial_summary include_payment_methods include_services_breakdown include_sales_by_items "
    "include_invoice_list save_as_default preset_default preset_summary preset_full "
    "service_type_breakdown invoice_list total_invoices net_sales expected_cash difference items_header "
    "printing_receipt apply_search amount_exceeds_balance test_print_failed loaded_pass_code "
    "send_pending_to_kitchen_before_move sent_to_kitchen kitchen_print_failed void clear_all "
    "processing_payment move_table_items split_order_bill description start_time end_time total_colon "
    "total_amount cash_received payment_successful card_status_inactive_error card_expired_error "
    "lbl_expires_at customer_inactive_error payment_method printing_dots retry "
    // Role names (7)
    "admin administrator manager supervisor waiter server staff ";
// Looked up by screens and printing too, in all three languages.
const char* const furtherKeys =
    "edit_template inventory ip_address_required optional paper_width period preset print_store_name "
    "printing_failed_check_printer receipt_printed_success required scan_card_now_msg service_type uncategorized "
    // The reports' own words
    "sale_cash_label report_activity membership_amount_usd membership_amount_khr report_period report_printed_at "
    "report_service report_uncategorized today_current_shift "
    "exit_waiting_for_order exit_order_not_saved sale_not_saved_error "
    // Reasons a start-up notice gives after its sentence
    "reply_not_readable failed_load_products failed_load_categories failed_load_modifier_groups "
    "sale_held_notice sale_outcome_unknown held_sale_saved held_sale_cancelled held_sale_order_gone held_sale_voided "
    "held_sale_paid_elsewhere held_sale_changed held_sale_card_pending held_sale_paid_not_recorded "
    "paid_twice_hand_back paid_twice_other_hands_back card_movement_unknown card_movement_not_held "
    "card_movement_waiting client_directory_unreadable back_office_no_answer back_office_no_reply "
    "back_office_unreachable "
    "order_line_quantity_not_a_sale order_line_price_not_a_sale order_too_many_lines cart_not_a_sale "
    "order_changed_elsewhere order_write_unknown order_write_landed_check order_write_landed_look order_void_refused "
    "order_write_refused "
    "sale_outbox_write_failed "
    "order_operation_unfinished order_operation_not_kept op_move_owed op_split_owed op_merge_owed op_pass_owed "
    "op_move_finished op_split_finished op_merge_finished op_pass_finished op_abandoned op_refused "
    "paid_elsewhere_without_lines invoice_left_out_lines "
    "sale_not_kept_khqr_paid sale_not_kept_card_paid sale_not_kept_maybe_paid sale_saved_card_not_charged "
    "sale_already_paid_here waiting_number_not_stored paid_sale_number_failed paid_sale_kitchen_failed "
    "paid_sale_drawer_failed paid_sale_receipt_failed "
    "sale_kept_sent_later paid_sale_unprinted_title paid_sale_receipt_not_printed "
    "membership_looking_up membership_search_only "
    "load_failed_categories load_failed_menu load_failed_note_presets load_failed_settings load_failed_modifiers "
    "load_failed_sizes load_failed_floors load_failed_active_shift load_failed_closed_shifts preferences_set_aside "
    "startup_waiting_title startup_waiting_for startup_wait_limit startup_retry_queued startup_not_answered_title "
    "startup_not_answered startup_not_answered_hint startup_part_categories startup_part_menu "
    "startup_part_note_presets startup_part_payment_methods startup_part_settings startup_part_modifiers "
    "startup_part_sizes startup_part_floors startup_part_active_shift startup_part_closed_shifts "
    "startup_part_promotions startup_part_open_order "
    // What an answer too large held
    "answer_too_large answer_part_orders answer_part_order answer_part_customers answer_part_membership_cards "
    "answer_part_card_transactions answer_part_employees answer_part_stock_items answer_part_notifications "
    "answer_part_record answer_part_picture "
    "secret_key_set_aside sale_outbox_set_aside sale_outbox_item_kept supervisor_lockout_set_aside "
    "preferences_not_saved "
    "order_paid_elsewhere order_voided_elsewhere kept_change_given_up "
    "membership_card_not_charged khqr_paid khqr_checking khqr_not_paid_yet khqr_expired khqr_gateway_unreachable "
    "waiting_for_gateway "
    "printer_port_range printer_value_not_negative printer_config_save_failed template_save_failed "
    "category_parent_cycle exchange_rate_invalid store_profile_save_failed item_sizes_save_failed "
    "item_recipe_save_failed item_variants_not_loaded item_modifiers_not_loaded image_too_large image_not_readable "
    "choose_image required_field drawer_kick "
    "tap_or_scan_physical_card tap_card_authorize_payment no_membership_card_for_code insufficient_balance_detail "
    "tap_scan_physical_card required_to_authorize target_card typed_card_not_accepted scanned_card_mismatch "
    "ready_to_scan_card tap_card_to_bind_chip "
    "card_status_active card_status_blocked card_status_expired shift_active member_card sizes_tag sizes_available "
    "catalogue_save_checking catalogue_save_check_failed catalogue_save_not_stored catalogue_save_no_answer "
    "stock_qty out_of_stock_caps attach_customer customer_search_hint no_customers_found failed_load_customers "
    "tier_auto_discount customer_selected attach points_count failed_to_print "
    "cards_list_count customer_number search_membership_cards_hint no_membership_cards_found card_chip "
    "reference_short balance_short expired_caps edit_employee_card_code rfid_card_serial tap_card_to_scan_serial "
    "tap_new_card_to_update_serial searching_ellipsis select_employee_found employee_code_label not_available "
    "no_card position_label department_label assigned_rfid_serial unassigned customer_inactive_badge "
    "membership_card_cash";
// Chinese leaves these to the Khmer fallback.
// The back office's status words and the client's messages as the screens show them (20).
const char* const shownWordKeys = "status_available status_occupied status_billing status_pending status_editing "
                                  "card_activity_payment "
                                  "bills_count failed_to_load_floors failed_void_order failed_update_order "
                                  "failed_create_order failed_delete_order failed_clear_order_items "
                                  "failed_load_active_shift failed_load_order failed_load_orders failed_close_shift "
                                  "failed_load_membership_cards failed_load_card_transactions back_office_refused";
// Each of these thirteen keys also stands in screenKeys, because Khmer and English must have it.
// When Chinese gains one of the texts, the key leaves this list only, and the 13 written out in
// chineseLacksExactlyThirteenKeys goes down with it.
const char* const keysWithoutChinese =
    "security_verification enter_pin_access_config invalid_pin_try_again api_connection_string currency_config "
    "base_currency exchange_rate_usd_khr long_press_settings_hint membership_payment_error unpaid_order_pass_invoices "
    "no_unpaid_order_pass_invoices empty_caps error_fetching_shifts";

// The key lists are adjacent string literals that the compiler joins into one, so the blank at the
// end of each piece is what keeps two keys apart: "all " and "subtotal " give two words, "all" and
// "subtotal" would give "allsubtotal". SkipEmptyParts drops the empty word a final blank would
// leave, as after "staff ". Latin-1 is enough because keys are plain ASCII.
QStringList words(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The placeholders of a text, sorted: "{name}" and, so that the other style cannot slip in, "%1".
QStringList placeholders(const QString& text)
{
    // Matches lower-case letters between braces, so "{seconds}" counts, while a name with a digit,
    // capital or underscore in it would go unseen and escape the comparison between languages. The
    // expression is static because this function runs three times for every key of the table, and
    // compiling it once is enough.
    static const QRegularExpression marker(QStringLiteral("\\{[a-z]+\\}|%\\d"));
    QStringList found;
    // Repeats are kept: a text that uses "{count}" twice gives two entries, and a translation that
    // uses it once then differs.
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    // Languages order their words differently, so "{selected} of {required}" may be turned round
    // in a translation. Sorting makes both orders give the same list, "{required}" and then
    // "{selected}".
    found.sort();
    return found;
}

// Reads the table from the resources linked into the program, so the tests see the packaged rows
// and need no file on disk or working directory. Callers get the raw text, tabs and line breaks
// included, which aRowOfAnotherWidthIsRefusedByItsLine needs in order to damage one row before
// parsing.
QString builtInTable()
{
    QFile file(QStringLiteral(":/l10n/translations.tsv"));
    // The bytes are decoded as UTF-8, which the Khmer and Chinese cells depend on. If the resource
    // can't be opened the result is an empty string and no error is raised here, so the failure
    // shows up in the assertions of the calling test.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Restores the default locale a test changed.
struct DefaultLocale {
    // A default-constructed QLocale takes the default locale of that moment, so an object of this
    // type has to be declared before the first setDefault it is meant to undo. Declared later, it
    // would save and restore the changed locale.
    QLocale saved;
    // Restoring in the destructor covers failures too: QCOMPARE and QVERIFY return from the test
    // slot when they fail, and a restoring line at the end of the slot would then be skipped and
    // leave the wrong language to the tests that follow.
    ~DefaultLocale() { QLocale::setDefault(saved); }
};
} // namespace

// Qt Test finds the tests through the meta-object: private slots are run in the order they are
// declared, and a slot whose name ends in "_data" is not a test but fills the cases of the slot
// with the same name before the ending. Renaming one of such a pair without the other cuts the
// test off from its cases.
class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    // Shows that the table and the three key lists are the same set, in two directions: every
    // listed key is found in the language, and the language has as many keys as the lists. A new
    // row in the table therefore needs its key in exactly one list, and a removed row needs its
    // key taken out.
    void tableHoldsEveryKeyInKhmerAndEnglish()
    {
        const QStringList expected = words(screenKeys) + words(furtherKeys) + words(shownWordKeys);
        // A key listed twice would count twice in expected.size() and upset the size comparisons
        // below, or hide an unlisted row: 10 words with one repeated are 9 keys, and a table with
        // those 9 and one unknown key would also have 10. The set drops repeats, so equal sizes
        // prove there are none.
        QCOMPARE(QSet<QString>(expected.begin(), expected.end()).size(), expected.size());
        const AppLocalizations km(QStringLiteral("km")), en(QStringLiteral("en"));
        // All keys are checked in one test, so the key itself is the failure message; without it
        // the report would not tell which one is absent. The first absent key ends the test, and
        // others may follow once it is added.
        for (const QString& key : expected) {
            QVERIFY2(km.contains(key), qPrintable(key));
            QVERIFY2(en.contains(key), qPrintable(key));
        }
        // Nothing beyond the listed keys, so a key no list names still shows as itself.
        QCOMPARE(km.keys().size(), expected.size());
        // English is counted separately because a row may have a text in one language and none in
        // another; the Khmer count says nothing about the English column.
        QCOMPARE(en.keys().size(), expected.size());
    }

    // Works out which Khmer keys have no Chinese text and compares them with keysWithoutChinese.
    // It relies on contains() answering for the language's own texts, without the Khmer fallback
    // that translate() applies; if contains() followed the fallback, nothing would ever be
    // missing.
    void chineseLacksExactlyThirteenKeys()
    {
        const AppLocalizations km(QStringLiteral("km")), zh(QStringLiteral("zh"));
        QSet<QString> missing;
        // Khmer is the yardstick since it is the language the lookup falls back to: a key Chinese
        // lacks can still be shown as long as Khmer has it.
        for (const QString& key : km.keys())
            if (!zh.contains(key))
                missing.insert(key);
        const QStringList expected = words(keysWithoutChinese);
        // Compared as sets, so the order of the keys in the list is free. The comparison fails
        // both when Chinese loses a text and when it gains one that the list still calls missing.
        QCOMPARE(missing, QSet<QString>(expected.begin(), expected.end()));
        // The set above holds only Khmer keys, so it can't reveal a key that Chinese alone has.
        // The count does: with 100 Khmer keys and 13 missing, Chinese must have 87, and 88 would
        // mean one key that Khmer doesn't know.
        QCOMPARE(zh.keys().size(), km.keys().size() - 13);
    }

    // Every row of the table, one case each: the same placeholders in all three languages, in the
    // one "{name}" style; Chinese sentences quote with full-width marks; Khmer writes numbers in
    // the ASCII digits the rest of the table uses.
    void everyRowAgreesAcrossLanguages_data()
    {
        QTest::addColumn<QString>("key");
        // The cases come from the Khmer keys alone. That reaches the whole table only because the
        // two tests above prove that English has the same keys and Chinese none beyond them.
        QStringList keys = AppLocalizations(QStringLiteral("km")).keys();
        // Sorting gives the cases a fixed, alphabetical order, whatever order keys() returns, so
        // two test reports can be compared line by line.
        keys.sort();
        for (const QString& key : keys)
            QTest::newRow(qPrintable(key)) << key;
    }
    // Takes one key per run, so a report names each faulty row and one bad row doesn't hide the
    // next. The English text sets which placeholders are expected, and the other two languages are
    // measured against it.
    void everyRowAgreesAcrossLanguages()
    {
        QFETCH(QString, key);
        const AppLocalizations km(QStringLiteral("km")), en(QStringLiteral("en")), zh(QStringLiteral("zh"));
        // A placeholder that a translation misspells or drops would be left unfilled, or its value
        // lost, in that language only. For "Selected {selected} of {required}" this list is
        // "{required}", "{selected}", and both other texts must yield exactly that.
        const QStringList markers = placeholders(en.translate(key));
        QCOMPARE(placeholders(km.translate(key)), markers);
        // For the thirteen keys without a Chinese text, translate() returns the Khmer one, so this
        // line then repeats the Khmer comparison and still holds.
        QCOMPARE(placeholders(zh.translate(key)), markers);
        // Equal placeholders are not enough: three texts that all used "%1" would agree with each
        // other and pass the comparisons above. Refusing the numbered style in English is
        // sufficient, because the other two languages have just been shown to use the same
        // markers.
        static const QRegularExpression numbered(QStringLiteral("%\\d"));
        QVERIFY2(!en.translate(key).contains(numbered), "a placeholder is a {name}, not %1");
        // Without this condition a key that Chinese lacks would be judged by its Khmer fallback,
        // and an ASCII quotation mark that is right in Khmer would fail the rule for Chinese.
        if (zh.contains(key))
            QVERIFY2(!zh.translate(key).contains(QLatin1Char('"')), qPrintable(zh.translate(key)));
        // U+17E0 to U+17E9 are the Khmer digits zero to nine. The range is written as code points
        // so that it can be read and edited without a Khmer font.
        static const QRegularExpression khmerDigit(QStringLiteral("[\\x{17E0}-\\x{17E9}]"));
        QVERIFY2(!km.translate(key).contains(khmerDigit), qPrintable(km.translate(key)));
    }

    // The tag of each case is the translation key and the only column is the expected English
    // text, so a case is added with one line. The list is a selection of keys; presence of the
    // rest is covered by tableHoldsEveryKeyInKhmerAndEnglish.
    void englishTextsStandAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("app_title") << QStringLiteral("KIRRALO POS");
        QTest::newRow("enter_pin") << QStringLiteral("Enter PIN to access cashier dashboard");
        QTest::newRow("enter_pin_hint") << QStringLiteral("Please enter your PIN");
        QTest::newRow("invalid_pin") << QStringLiteral("Invalid PIN");
        // The same key serves placeholdersAreLeftToTheCaller, which expects this sentence with 45
        // filled in. A change of wording has to be made in both places.
        QTest::newRow("rate_limit_exceeded")
            << QStringLiteral("Too many failed attempts. Please try again in {seconds} seconds.");
        QTest::newRow("exit_app") << QStringLiteral("Exit Application");
        // The client's own error sentences, word for word: the screens find them by this text.
        QTest::newRow("failed_void_order") << QStringLiteral("Failed to void order");
        QTest::newRow("failed_update_order") << QStringLiteral("Failed to update order");
        QTest::newRow("failed_load_active_shift") << QStringLiteral("Failed to load the active shift");
        QTest::newRow("exit_confirm") << QStringLiteral("Are you sure you want to exit KIRRALO Terminal?");
        QTest::newRow("cancel") << QStringLiteral("Cancel");
        QTest::newRow("client_setup") << QStringLiteral("Client Setup");
        QTest::newRow("client_code") << QStringLiteral("CLIENT CODE");
        QTest::newRow("enter_client_code_hint") << QStringLiteral("Please enter your client code.");
        QTest::newRow("invalid_client_code") << QStringLiteral("Invalid client code. Please check and try again.");
        QTest::newRow("continue_caps") << QStringLiteral("CONTINUE");
        QTest::newRow("select_your_branch") << QStringLiteral("Select Your Branch");
        QTest::newRow("bind_pos_location") << QStringLiteral("Bind this POS terminal to a physical store location.");
        QTest::newRow("finalize_setup") << QStringLiteral("FINALIZE SETUP");
        // The blank at the end belongs to the text and the comparison is exact, so neither the
        // table nor its parser may trim it. The same holds for failed_select_branch and
        // membership_payment_error, while "Delete failed:" and "Failed to merge tables:" further
        // down end at the colon.
        QTest::newRow("connection_error") << QStringLiteral("Connection error: ");
        QTest::newRow("failed_select_branch") << QStringLiteral("Failed to select branch: ");
        // One of the keys in keysWithoutChinese. The English wording checked here is not what a
        // Chinese screen gets for it: the fallback leads to Khmer, not to English.
        QTest::newRow("security_verification") << QStringLiteral("Security Verification");
        QTest::newRow("enter_pin_access_config")
            << QStringLiteral("Please enter the security PIN to access the configuration page.");
        QTest::newRow("invalid_pin_try_again") << QStringLiteral("Invalid PIN. Please try again.");
        QTest::newRow("config_updated_success") << QStringLiteral("Configuration updated successfully.");
        QTest::newRow("failed_connect_api") << QStringLiteral("Failed to connect to API. Please check the URL.");
        QTest::newRow("system_config") << QStringLiteral("System Configuration");
        QTest::newRow("api_connection_string") << QStringLiteral("API CONNECTION STRING");
        QTest::newRow("save_and_reload") << QStringLiteral("Save & Reload");
        QTest::newRow("long_press_settings_hint")
            << QStringLiteral("Press and hold anywhere on the screen for 10 seconds to configure connection settings.");
        // This key is also the sample row of other tests: aRowOfAnotherWidthIsRefusedByItsLine,
        // lookupFallsBackToKhmerThenTheKey and trFollowsTheInterfaceLocale compare its texts too,
        // so rewording it or dropping the row touches them as well.
        QTest::newRow("select_language") << QStringLiteral("Select Language");
        QTest::newRow("no_internet_title") << QStringLiteral("No Internet Connection");
        QTest::newRow("no_internet_desc") << QStringLiteral("The POS system requires an active internet connection to "
                                                            "function. Please connect to Wi-Fi or Mobile Data.");
        QTest::newRow("check_wifi_or_data_hint")
            << QStringLiteral("Please check your Wi-Fi router or cellular data connection.");
        QTest::newRow("checking_connection") << QStringLiteral("Checking Connection...");
        QTest::newRow("retry_connection") << QStringLiteral("Retry Connection");
        QTest::newRow("connection_restored") << QStringLiteral("Internet connection restored");
        // The placeholders in this and the following cases are expected unfilled, since
        // translate() returns the stored text and AppLocalizations::fill does the replacing. The
        // ASCII quotation marks are allowed here; only Chinese texts are barred from using them.
        QTest::newRow("card_not_found_for_employee") << QStringLiteral("Card \"{card}\" not found for any employee.");
        // placeholdersAreLeftToTheCaller fills this same sentence, but from its own literal and
        // not from the table, so only this case notices a change to the row.
        QTest::newRow("selected_serials_count") << QStringLiteral("Selected {selected} of {required}");
        QTest::newRow("amount_currency") << QStringLiteral("Amount ({currency})");
        QTest::newRow("scanned_prefix") << QStringLiteral("Scanned: {code}");
        QTest::newRow("total_products_available") << QStringLiteral("Total products available: {count}");
        QTest::newRow("products_found_count") << QStringLiteral("{count} product(s) found");
        QTest::newRow("available_qty_colon") << QStringLiteral("Available Qty: {qty}");
        QTest::newRow("insufficient_balance_short")
            << QStringLiteral("Insufficient balance! Short by {amount}. Top-up required.");
        QTest::newRow("uncleared_orders_close_shift_desc")
            << QStringLiteral("There are {count} pending/unpaid orders or active bills in this shift. Please complete "
                              "checkout or void all pending orders before closing the shift.");
        QTest::newRow("clocked_out_success_hours")
            << QStringLiteral("Clocked out successfully (Total worked: {hours}h)");
        QTest::newRow("clocked_in_success_status") << QStringLiteral("Clocked in successfully as {status}");
        QTest::newRow("confirm_logout_msg")
            << QStringLiteral("Are you sure you want to log out? Any unsaved changes will be lost.");
        QTest::newRow("void_item_confirm") << QStringLiteral("Are you sure you want to void this item?");
        QTest::newRow("void_order_confirm")
            << QStringLiteral("Are you sure you want to void this order? This will cancel the order entirely.");
        QTest::newRow("clear_or_delete_order_msg")
            << QStringLiteral("Please decide whether to clear items or delete the order.");
        // Begins with the same question as void_order_confirm but warns of something else, stock
        // and sales totals instead of the cancelled order. They are separate keys, and one text
        // can't stand in for the other.
        QTest::newRow("void_confirm_msg") << QStringLiteral(
            "Are you sure you want to void this order? This will revert inventory stock and subtract sales totals.");
        QTest::newRow("supervisor_auth_failed") << QStringLiteral("Supervisor authorization required.");
        QTest::newRow("qty_must_be_gt_0") << QStringLiteral("Quantity must be greater than 0");
        QTest::newRow("cannot_exceed_available_stock") << QStringLiteral("Cannot exceed available stock!");
        QTest::newRow("select_floor_table_first") << QStringLiteral("Please select a floor and table first!");
        // Four keys carry nearly the same sentence, one per action. This one speaks of "all
        // pending items" and the three after it of "pending changes", so copying a text from one
        // to the next would fail.
        QTest::newRow("send_pending_to_kitchen_before_bill_checkout")
            << QStringLiteral("Please send all pending items to the kitchen before printing the bill or checking out.");
        QTest::newRow("send_pending_to_kitchen_before_move")
            << QStringLiteral("Please send pending changes to the kitchen before moving items.");
        QTest::newRow("send_pending_to_kitchen_before_split")
            << QStringLiteral("Please send pending changes to the kitchen before splitting the order.");
        QTest::newRow("send_pending_to_kitchen_before_merge")
            << QStringLiteral("Please send pending changes to the kitchen before merging tables.");
        QTest::newRow("only_occupied_tables_merged") << QStringLiteral("Only occupied/billing tables can be merged.");
        QTest::newRow("uncleared_orders_close_shift_title") << QStringLiteral("Cannot Close Shift");
        QTest::newRow("select_membership_card_payment")
            << QStringLiteral("Please select a Membership Card for payment.");
        QTest::newRow("no_membership_scanned") << QStringLiteral("No Membership Card scanned for payment.");
        QTest::newRow("amount_exceeds_balance") << QStringLiteral("Amount exceeds available balance");
        QTest::newRow("card_expired_error") << QStringLiteral("Membership card has expired and cannot be used.");
        QTest::newRow("customer_inactive_error")
            << QStringLiteral("Customer account is inactive and cannot perform transactions");
        QTest::newRow("cannot_attach_inactive_customer")
            << QStringLiteral("Cannot attach inactive customer to the sale");
        QTest::newRow("invalid_amount_positive") << QStringLiteral("Please enter a valid amount > $0");
        QTest::newRow("topup_auth_required")
            << QStringLiteral("Top-Up cancelled: Physical RFID/NFC card tap required.");
        QTest::newRow("withdrawal_auth_required")
            << QStringLiteral("Withdrawal cancelled: Physical RFID/NFC card tap required.");
        QTest::newRow("please_enter_cust_name") << QStringLiteral("Please enter customer name");
        QTest::newRow("please_enter_phone") << QStringLiteral("Please enter phone number");
        QTest::newRow("cust_name_phone_req") << QStringLiteral("Customer Name and Phone are required.");
        QTest::newRow("card_name_code_req_err") << QStringLiteral("Card Name / Code cannot be empty.");
        QTest::newRow("category_name_required") << QStringLiteral("Category name is required.");
        QTest::newRow("fill_required_fields") << QStringLiteral("Please fill in all required fields (*).");
        QTest::newRow("sku_required_track_stock") << QStringLiteral("SKU is required when Track Stock is enabled.");
        QTest::newRow("invalid_scale_label") << QStringLiteral("Invalid scale label (expected 12 digits)");
        QTest::newRow("item_or_card_not_found") << QStringLiteral("Item or Card not found");
        QTest::newRow("no_available_serials") << QStringLiteral("No available serial numbers found for this product.");
        QTest::newRow("error_already_clocked_out") << QStringLiteral("You have already clocked out for today.");
        // The 4 is written into both the key and the sentence and is not a placeholder, so a
        // different number of scans would need a new text in each language.
        QTest::newRow("error_completed_4_scans") << QStringLiteral("You have already completed all 4 scans for today.");
        QTest::newRow("error_employee_not_found") << QStringLiteral("Employee not found.");
        QTest::newRow("kitchen_print_failed") << QStringLiteral("Kitchen print failed!");
        QTest::newRow("test_print_failed") << QStringLiteral("Failed to print test receipt.");
        QTest::newRow("failed_move_table_items") << QStringLiteral("Failed to move table items");
        QTest::newRow("failed_to_load_tables") << QStringLiteral("Failed to load table data");
        QTest::newRow("failed_to_load_order_details") << QStringLiteral("Failed to load order details");
        // The expected text has a real line break in it, not a backslash followed by an n, so the
        // parsed table must deliver one inside a single cell.
        QTest::newRow("failed_load_qr") << QStringLiteral("Failed to load QR.\nPlease try again.");
        QTest::newRow("failed_fetch_customers") << QStringLiteral("Failed to fetch customers");
        QTest::newRow("search_error") << QStringLiteral("Search error");
        QTest::newRow("error_fetching_shifts") << QStringLiteral("Error fetching shifts");
        QTest::newRow("failed_to_record_attendance") << QStringLiteral("Failed to record attendance");
        QTest::newRow("connection_error_try_again")
            << QStringLiteral("Connection error. Please check network and try again.");
        // This text and several after it are parts of sentences without a subject or an ending,
        // and they hold no placeholder. Giving one a "{name}" means adding the same marker in
        // Khmer and Chinese, or everyRowAgreesAcrossLanguages fails for that key.
        QTest::newRow("product_out_of_stock") << QStringLiteral("is out of stock!");
        QTest::newRow("card_status_inactive_error") << QStringLiteral("cannot be used for payment. Current status");
        QTest::newRow("customer_created_success") << QStringLiteral("created successfully!");
        QTest::newRow("no_membership_card_found") << QStringLiteral("No membership card found for");
        QTest::newRow("error_employee_not_found_query") << QStringLiteral("No employee found for \"{query}\"");
        QTest::newRow("delete_failed") << QStringLiteral("Delete failed:");
        QTest::newRow("failed_merge_tables") << QStringLiteral("Failed to merge tables:");
        QTest::newRow("membership_payment_error") << QStringLiteral("Membership payment recording error: ");
        QTest::newRow("sent_to_kitchen") << QStringLiteral("Sent to Kitchen!");
        QTest::newRow("payment_successful") << QStringLiteral("Payment Successful!");
        QTest::newRow("order_split_success") << QStringLiteral("Order split successfully!");
        QTest::newRow("table_items_moved_success") << QStringLiteral("Table items moved successfully");
        QTest::newRow("tables_merged_success") << QStringLiteral("Tables merged successfully");
        QTest::newRow("order_pass_printed_success") << QStringLiteral("Order Pass Ticket printed successfully!");
        QTest::newRow("sales_history_printed") << QStringLiteral("Sales history report printed successfully");
        QTest::newRow("topup_success") << QStringLiteral("Top-Up successful!");
        QTest::newRow("withdrawal_success") << QStringLiteral("Withdrawal successful!");
        QTest::newRow("card_registered_success") << QStringLiteral("Membership Card Registered");
        QTest::newRow("card_customer_updated") << QStringLiteral("Card and Customer info updated successfully");
        QTest::newRow("employee_card_updated") << QStringLiteral("Employee card updated successfully.");
        QTest::newRow("scan_recorded_success") << QStringLiteral("Scan recorded successfully");
        QTest::newRow("break_started_success") << QStringLiteral("Break started successfully");
        QTest::newRow("break_ended_success") << QStringLiteral("Break ended successfully");
        QTest::newRow("item_created_success") << QStringLiteral("Item created successfully!");
        QTest::newRow("item_updated_success") << QStringLiteral("Item updated successfully!");
        QTest::newRow("item_deleted_success") << QStringLiteral("Item deleted successfully!");
        QTest::newRow("category_created_success") << QStringLiteral("Category created successfully!");
        QTest::newRow("category_updated_success") << QStringLiteral("Category updated successfully!");
        QTest::newRow("category_deleted_success") << QStringLiteral("Category deleted successfully!");
        QTest::newRow("store_profile_saved_success")
            << QStringLiteral("Store profile configurations saved successfully!");
        QTest::newRow("printer_config_saved_success")
            << QStringLiteral("Printer routing configurations saved successfully!");
        QTest::newRow("test_print_sent_success") << QStringLiteral("Test print sent successfully!");
        QTest::newRow("waiting_number_reset_success") << QStringLiteral("Waiting number reset to 001 successfully");
        QTest::newRow("template_saved_success") << QStringLiteral("Kitchen template saved successfully");
        QTest::newRow("receipt_template_saved_success") << QStringLiteral("Receipt template saved successfully");
        QTest::newRow("sales_history_template_saved_success")
            << QStringLiteral("Sales history template saved successfully");
        // The other tenders' pane of the checkout.
        QTest::newRow("total_due_colon") << QStringLiteral("Total Due:");
        QTest::newRow("reference_required_caption") << QStringLiteral("Transaction Ref / Slip # * (Required)");
        QTest::newRow("reference_optional_caption") << QStringLiteral("Reference / Slip # (Optional)");
        QTest::newRow("tap_to_enter_reference") << QStringLiteral("Tap to enter reference code");
    }

    // Looks the text up through AppLocalizations, the way callers do, so the parsing of the row
    // and the choice of the English column are tested along with the wording.
    void englishTextsStandAsWritten()
    {
        QFETCH(QString, text);
        // The case's tag is used as the key. A misspelt tag can't pass by accident: translate()
        // gives an unknown key back unchanged, and that differs from the sentence expected.
        QCOMPARE(AppLocalizations(QStringLiteral("en")).translate(QString::fromLatin1(QTest::currentDataTag())), text);
    }

    // Parses the packaged table directly because the parser collects refused rows in errors and
    // carries on with the others. Comparing with an empty list makes a failure print the messages,
    // which name the line at fault.
    void builtInTableRefusesNoRow()
    {
        const TranslationTable table = TranslationTable::parse(builtInTable(), QStringLiteral("translations.tsv"));
        QCOMPARE(table.errors, QStringList{});
        // The order counts as well as the codes. languagesAreNamedInEachLanguage picks Khmer,
        // English and Chinese by positions 0, 1 and 2, so moving a column in the table breaks that
        // test too.
        QCOMPARE(table.languages, (QStringList{"km", "en", "zh"}));
    }

    // The languages are the header's columns, in order, each described by the "@" rows of its
    // own column; those rows are no texts. A column without them still names a language.
    void languageListComesFromTheHeader_data()
    {
        // Each case is a whole table as text, followed by what is expected of it. The lists for
        // codes, names, short names and fonts have one entry per language in column order; the
        // aliases belong to the first language only, and reports lists just the codes of the
        // languages that print them.
        QTest::addColumn<QString>("tsv");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("shortNames");
        QTest::addColumn<QStringList>("fonts");
        QTest::addColumn<QStringList>("firstAliases");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("the built-in table")
            << builtInTable() << QStringList{"km", "en", "zh"} << QStringList{"ភាសាខ្មែរ", "English", "中文"}
            << QStringList{"ខ្មែរ", "EN", "中文"} << QStringList{"Noto Sans Khmer", "Noto Sans", "Noto Sans CJK SC"}
            << QStringList{"kh", "khmer"} << QStringList{"km", "en"};
        // Puts an ordinary row ahead of the "@" rows to show that these may stand anywhere below
        // the header. "English  ENG" with two blanks must become "english" and "eng", so aliases
        // are split at blanks, empty parts dropped, and lower-cased. No row gives short names, so
        // each language's own name is expected in their place. Of yes, no, an empty cell and yes,
        // only the first and last count, which leaves "en" and "th".
        QTest::newRow("a fourth column, its rows anywhere")
            << QStringLiteral("key\ten\tkm\tzh\tth\n"
                              "ok\tOK\tយល់ព្រម\t好\tตกลง\n"
                              "@aliases\tEnglish  ENG\tkh\t\tthai\n"
                              "@name\tEnglish\tភាសាខ្មែរ\t中文\tไทย\n"
                              "@font\tNoto Sans\tNoto Sans Khmer\t\tNoto Sans Thai\n"
                              "@reports\tyes\tno\t\tyes\n")
            << QStringList{"en", "km", "zh", "th"} << QStringList{"English", "ភាសាខ្មែរ", "中文", "ไทย"}
            << QStringList{"English", "ភាសាខ្មែរ", "中文", "ไทย"}
            << QStringList{"Noto Sans", "Noto Sans Khmer", "", "Noto Sans Thai"} << QStringList{"english", "eng"}
            << QStringList{"en", "th"};
        // Shows the end of the chain of defaults: with no "@" rows a language is called by its
        // code, both as its own name and as its short name, has an empty font and no aliases, and
        // prints no reports.
        QTest::newRow("no descriptive rows")
            << QStringLiteral("key\tkm\ten\nok\tយល់ព្រម\tOK\n") << QStringList{"km", "en"} << QStringList{"km", "en"}
            << QStringList{"km", "en"} << QStringList{"", ""} << QStringList{} << QStringList{};
    }
    // Parses the case's table and reads back the list of languages, gathering each property into a
    // list of its own. One comparison per property then checks the values and the column order
    // together.
    void languageListComesFromTheHeader()
    {
        QFETCH(QString, tsv);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, names);
        QFETCH(QStringList, shortNames);
        QFETCH(QStringList, fonts);
        QFETCH(QStringList, firstAliases);
        QFETCH(QStringList, reports);
        const TranslationTable table = TranslationTable::parse(tsv, QStringLiteral("t.tsv"));
        // Checked before anything else, because a refused "@" row would otherwise show up only as
        // a puzzling default, such as a code where a name was expected.
        QCOMPARE(table.errors, QStringList{});
        const QList<Language> list = table.languageList();
        QStringList seenCodes, seenNames, seenShort, seenFonts, seenReports;
        for (const Language& language : list) {
            seenCodes << language.code;
            seenNames << language.ownName;
            seenShort << language.shortName;
            seenFonts << language.font;
            // Only the codes of report languages are kept, so the list may be shorter than the
            // others: for the built-in table it is "km" and "en" out of three.
            if (language.printsReports)
                seenReports << language.code;
            // The "@" rows have the same shape as ordinary rows, so a parser that filed them with
            // the texts would make "@name" a key, and the key counts of the first test would be
            // off. It is checked for each language because each has its own set of texts.
            QVERIFY2(!table.texts.value(language.code).contains(QStringLiteral("@name")),
                     "a descriptive row is no text");
        }
        QCOMPARE(seenCodes, codes);
        QCOMPARE(seenNames, names);
        QCOMPARE(seenShort, shortNames);
        QCOMPARE(seenFonts, fonts);
        // Aliases are compared for the first column alone: Khmer in the built-in table, English in
        // the table with four columns. The aliases of other languages are covered through
        // normalizeLanguageCode.
        QCOMPARE(list.first().aliases, firstAliases);
        QCOMPARE(seenReports, reports);
    }

    // What the terminal lists is the built-in table's header, and every language's flag is a
    // packaged picture.
    void builtInLanguagesAreTheTablesColumns()
    {
        // Parsed afresh so that AppLocalizations::languages() is compared with the table itself
        // and not with a second list kept in this test. A column added to the table is then
        // expected without any change to the loop.
        const TranslationTable table = TranslationTable::parse(builtInTable(), QStringLiteral("translations.tsv"));
        QStringList codes;
        for (const Language& language : AppLocalizations::languages()) {
            codes << language.code;
            // The path is both the thing tested and the message, so a language added without its
            // picture is reported by the file that is absent.
            QVERIFY2(QFile::exists(language.flag), qPrintable(language.flag));
        }
        QCOMPARE(codes, table.languages);
        QStringList reports;
        for (const Language& language : AppLocalizations::reportLanguages())
            reports << language.code;
        // Chinese is offered as a language of the screens but not of the reports. These two codes
        // are written out, so marking a further column with "@reports" has to be followed by a
        // change here and in the first case of languageListComesFromTheHeader.
        QCOMPARE(reports, (QStringList{"km", "en"}));
    }

    // A language is named in each language by its "language_<code>" row, else by its own name.
    void languagesAreNamedInEachLanguage()
    {
        // Positions follow the table's columns: 0 is Khmer, 1 English and 2 Chinese, the order
        // builtInTableRefusesNoRow asserts.
        const QList<Language>& all = AppLocalizations::languages();
        // Asks for the name of one language in the words of another: the object gives the language
        // of the answer, the argument the language being named. Here that is the English cell of
        // the "language_km" row.
        QCOMPARE(AppLocalizations(QStringLiteral("en")).nameOf(all.at(0)), QStringLiteral("Khmer"));
        QCOMPARE(AppLocalizations(QStringLiteral("km")).nameOf(all.at(2)), QStringLiteral("ចិន"));
        QCOMPARE(AppLocalizations(QStringLiteral("zh")).nameOf(all.at(1)), QStringLiteral("英语"));
        // The key lists have rows for language_km, language_en and language_zh only, so Thai
        // serves as a language without one. Adding a "language_th" row to the table would take
        // away what this case depends on.
        const Language unnamed{QStringLiteral("th"), QStringLiteral("ไทย")};
        // A plain translate() would return the key "language_th" for the absent row. nameOf has to
        // notice that no row exists and give the language's own name instead.
        QCOMPARE(AppLocalizations(QStringLiteral("en")).nameOf(unnamed), QStringLiteral("ไทย"));
    }

    // A copy of the built-in table, with a fourth language column or not, where one row has
    // lost a cell or gained a stray tab: that row alone is refused, by its line, and every other
    // row keeps its texts in the right column.
    void aRowOfAnotherWidthIsRefusedByItsLine_data()
    {
        // The two columns are crossed to give four cases. The version with a fourth language
        // proves that the width asked of a row is taken from the header and not fixed at four
        // cells.
        QTest::addColumn<bool>("fourthLanguage");
        // How many cells the damaged row has more or fewer than the header, -1 or +1. The test
        // uses the sign to choose the damage and the value to work out the number in the expected
        // message.
        QTest::addColumn<int>("cellChange");
        QTest::newRow("three languages, a cell missing") << false << -1;
        QTest::newRow("three languages, a stray tab") << false << +1;
        QTest::newRow("four languages, a cell missing") << true << -1;
        QTest::newRow("four languages, a stray tab") << true << +1;
    }
    void aRowOfAnotherWidthIsRefusedByItsLine()
    {
        QFETCH(bool, fourthLanguage);
        QFETCH(int, cellChange);
        QStringList lines = builtInTable().split(QLatin1Char('\n'));
        // Widens every line by one cell so that the copy is a sound table of four languages before
        // the damage is done. The header, known by its first cell "key", gets the code "th", and
        // all other rows get the same Thai letter as their text. Empty lines are left alone, since
        // a tab would turn them into rows of two cells.
        if (fourthLanguage)
            for (QString& line : lines)
                if (!line.isEmpty())
                    line += line.startsWith(QLatin1String("key\t")) ? QStringLiteral("\tth") : QStringLiteral("\tข");
        // The row chosen must be an ordinary one and must not be select_language, whose texts are
        // still expected below. The 42 in the expected message is written out separately, so the
        // two numbers change together.
        const int broken = 41; // 0-based index, so line 42 of the file
        // Read before the row is damaged, so that the check for its absence further down has the
        // right key.
        const QString brokenKey = lines.at(broken).section(QLatin1Char('\t'), 0, 0);
        // A missing cell is made by dropping the last one, so key, km, en, zh becomes key, km, en.
        // A stray tab goes in right after the key, giving key, an empty cell, km, en, zh. The key
        // stays readable in both, so a parser that didn't count cells would still file the row, in
        // the second case with the Khmer text under English.
        if (cellChange < 0)
            lines[broken] = lines.at(broken).section(QLatin1Char('\t'), 0, -2);
        else
            lines[broken].insert(lines.at(broken).indexOf(QLatin1Char('\t')), QLatin1Char('\t'));
        // One cell for the key and one per language: 4 for three languages, 5 for four. With
        // cellChange the messages then speak of 3 or 5 cells against 4, and of 4 or 6 against 5.
        const int width = fourthLanguage ? 5 : 4;

        const TranslationTable table =
            TranslationTable::parse(lines.join(QLatin1Char('\n')), QStringLiteral("copy.tsv"));
        // The whole list is compared, so the test fails if the damage makes the parser refuse a
        // second row, and also if the line number or either count in the message is wrong.
        QCOMPARE(table.errors,
                 QStringList{QStringLiteral("copy.tsv line 42: %1 cells where the header has %2")
                                 .arg(width + cellChange)
                                 .arg(width)});
        // Being reported is not enough; the row must also have been left out. A key with a text
        // from the wrong column is worse than an absent one, for which the lookup has a fallback.
        QVERIFY(!table.texts.value(QStringLiteral("en")).contains(brokenKey));
        // An undamaged row is read back in more than one language, which shows that the refusal
        // neither stopped the parsing nor moved the columns of the other rows.
        QCOMPARE(table.texts.value(QStringLiteral("en")).value(QStringLiteral("select_language")),
                 QStringLiteral("Select Language"));
        QCOMPARE(table.texts.value(QStringLiteral("zh")).value(QStringLiteral("select_language")),
                 QStringLiteral("选择语言"));
        if (fourthLanguage) {
            // The added column must come last, as it does in the header, and the letter appended
            // above must be found under its code. This proves that the widened table was read as
            // four languages and that Thai didn't take the place of another column.
            QCOMPARE(table.languages.last(), QStringLiteral("th"));
            QCOMPARE(table.texts.value(QStringLiteral("th")).value(QStringLiteral("select_language")),
                     QStringLiteral("ข"));
        }
    }

    void lookupFallsBackToKhmerThenTheKey()
    {
        // Khmer and Chinese are asked for by the aliases "kh" and "ch", so the test also shows
        // that the constructor accepts the short forms and not just the table's codes.
        const AppLocalizations km(QStringLiteral("kh")), zh(QStringLiteral("ch")), en(QStringLiteral("en"));
        QCOMPARE(zh.translate(QStringLiteral("select_language")), QStringLiteral("选择语言"));
        // security_verification is one of the thirteen keys without a Chinese text. If it gets
        // one, this test needs another key from keysWithoutChinese.
        QCOMPARE(zh.translate(QStringLiteral("security_verification")),
                 km.translate(QStringLiteral("security_verification")));
        // The comparison above would also hold if both languages lacked the key and each returned
        // it unchanged. This line rules that out and so proves that a real Khmer text was found.
        QVERIFY(km.translate(QStringLiteral("security_verification")) != QStringLiteral("security_verification"));
        // An unknown key comes back as it was given, so a screen shows something readable instead
        // of a blank.
        QCOMPARE(en.translate(QStringLiteral("no_such_key")), QStringLiteral("no_such_key"));
        // Keys are matched with their case: select_language has a Chinese text, yet
        // "Select_Language" is treated as unknown and keeps its capitals. Role names are handled
        // differently, as roleNames shows.
        QCOMPARE(zh.translate(QStringLiteral("Select_Language")), QStringLiteral("Select_Language"));
    }

    // Keeps two steps apart: translate() returns the sentence with its markers, and fill() puts
    // the values in. A caller that forgets the second step would show "{seconds}" to the user.
    void placeholdersAreLeftToTheCaller()
    {
        const QString text = AppLocalizations(QStringLiteral("en")).translate(QStringLiteral("rate_limit_exceeded"));
        QVERIFY(text.contains(QStringLiteral("{seconds}")));
        // The name is passed without its braces and the value already as text, so how a number is
        // formatted is the caller's choice.
        QCOMPARE(AppLocalizations::fill(text, {{QStringLiteral("seconds"), QString::number(45)}}),
                 QStringLiteral("Too many failed attempts. Please try again in 45 seconds."));
        // Uses a literal sentence to show that fill() needs no table, and two markers to show that
        // each value goes to the marker of its own name: 2 to "{selected}" and 3 to "{required}".
        QCOMPARE(AppLocalizations::fill(QStringLiteral("Selected {selected} of {required}"),
                                        {{QStringLiteral("selected"), QStringLiteral("2")},
                                         {QStringLiteral("required"), QStringLiteral("3")}}),
                 QStringLiteral("Selected 2 of 3"));
    }

    // Covers the spellings a language may arrive in: the table's own codes, aliases and full
    // names, in either case. "KH", "khmer" and "Khmer" must all become "km", and "CN", "ch" and
    // "Chinese" all become "zh".
    void normalizeLanguageCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("KH") << "KH"
                            << "km";
        QTest::newRow("stored kh") << "kh"
                                   << "km";
        QTest::newRow("stored khmer") << "khmer"
                                      << "km";
        QTest::newRow("Khmer") << "Khmer"
                               << "km";
        QTest::newRow("km") << "km"
                            << "km";
        QTest::newRow("CN") << "CN"
                            << "zh";
        QTest::newRow("ch") << "ch"
                            << "zh";
        QTest::newRow("Chinese") << "Chinese"
                                 << "zh";
        QTest::newRow("zh") << "zh"
                            << "zh";
        QTest::newRow("EN") << "EN"
                            << "en";
        QTest::newRow("English") << "English"
                                 << "en";
        // A language the table has no column for ends in Khmer, the same language that missing
        // texts fall back to. trFollowsTheInterfaceLocale depends on this when it sets a French
        // locale. The empty code below is treated alike, so no caller has to check for it first.
        QTest::newRow("fr") << "fr"
                            << "km";
        QTest::newRow("empty") << ""
                               << "km";
        // Blanks are not trimmed, so " en" matches nothing and becomes Khmer, not English. Code
        // that reads a language from a setting has to strip it beforehand.
        QTest::newRow("leading blank") << " en"
                                       << "km";
    }

    void normalizeLanguageCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, normalized);
        QCOMPARE(AppLocalizations::normalizeLanguageCode(code), normalized);
        // The constructor must apply the same rule as the static function. Were they to differ, an
        // object made from "kh" could look for a column of that name, which the table doesn't
        // have.
        QCOMPARE(AppLocalizations(code).languageCode(), normalized);
    }

    // Tests the free function that translates without being given a language: it must ask for the
    // default locale at each call. A function that remembered the language of its first call would
    // pass the Chinese check and fail the English one.
    void trFollowsTheInterfaceLocale()
    {
        // Has to stay ahead of the first setDefault, because it saves the locale in force when it
        // is created. It is used for nothing but its destructor, which runs when the slot ends.
        DefaultLocale restore;
        QLocale::setDefault(QLocale(QStringLiteral("zh")));
        // The leading "::" is needed. Inside a QObject class a plain tr would find the static
        // QObject::tr, which belongs to Qt's own translation system and knows nothing of this
        // table.
        QCOMPARE(::tr(QStringLiteral("select_language")), QStringLiteral("选择语言"));
        QLocale::setDefault(QLocale(QStringLiteral("en")));
        QCOMPARE(::tr(QStringLiteral("select_language")), QStringLiteral("Select Language"));
        // There is no French column, so the code normalises to Khmer and the Khmer text is
        // expected. The unknown key below still comes back unchanged, as it does in
        // lookupFallsBackToKhmerThenTheKey.
        QLocale::setDefault(QLocale(QStringLiteral("fr")));
        QCOMPARE(::tr(QStringLiteral("select_language")), QStringLiteral("ជ្រើសរើសភាសា"));
        QCOMPARE(::tr(QStringLiteral("no_such_key")), QStringLiteral("no_such_key"));
    }

    // The role column holds the name as it might arrive, with odd capitals and blanks, and shown
    // holds what roleName must make of it. The languages are given partly as aliases, "kh" and
    // "ch", which the constructor resolves.
    void roleNames_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("shown");
        // Blanks at the ends and capitals are ignored in finding the row: "  Manager " leads to
        // the key "manager", and the result is the table's text, not the input trimmed.
        QTest::newRow("blanks around") << "en"
                                       << "  Manager "
                                       << "Manager";
        // The result must be "Admin", so the text is taken from the table's row; returning the
        // input would give "ADMIN".
        QTest::newRow("capitals") << "en"
                                  << "ADMIN"
                                  << "Admin";
        QTest::newRow("khmer") << "kh"
                               << "Cashier"
                               << "អ្នកគិតលុយ";
        QTest::newRow("chinese") << "ch"
                                 << "waiter"
                                 << "服务员";
        // No key list has a barista, so the name comes back exactly as given. The leading blank is
        // kept on purpose: it shows that the trimmed and lower-cased form serves the search only
        // and doesn't leak into the result.
        QTest::newRow("no row") << "en"
                                << " Barista"
                                << " Barista";
    }

    // Goes through roleName and not translate(), which is strict about case and would hand "ADMIN"
    // back unchanged.
    void roleNames()
    {
        QFETCH(QString, language);
        QFETCH(QString, role);
        QFETCH(QString, shown);
        QCOMPARE(AppLocalizations(language).roleName(role), shown);
    }
};

// Stands inside the namespace because it names the class without a qualifier. The include of the
// moc file after it is needed since a class with Q_OBJECT is defined in this source file: it
// supplies the meta-object through which Qt Test finds the slots, and it has to come after the
// class and outside the namespace.
KIRRALO_TEST_GUILESS_MAIN(TestTranslations)
} // namespace test_translations
#include "test_translations.moc"
