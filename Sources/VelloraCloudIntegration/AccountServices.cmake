# Account services (sign-in, billing, account actions) of the cloud
# integration library.
target_sources(VelloraCloudIntegration PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AccountServices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BillingCheckout.cpp ${CMAKE_CURRENT_LIST_DIR}/BillingCheckout.h
    ${CMAKE_CURRENT_LIST_DIR}/BillingCreditPacks.cpp ${CMAKE_CURRENT_LIST_DIR}/BillingCreditPacks.h
    ${CMAKE_CURRENT_LIST_DIR}/BillingHosts.cpp ${CMAKE_CURRENT_LIST_DIR}/BillingHosts.h
    ${CMAKE_CURRENT_LIST_DIR}/BillingJson.h
    ${CMAKE_CURRENT_LIST_DIR}/BillingStatus.cpp ${CMAKE_CURRENT_LIST_DIR}/BillingStatus.h
    ${CMAKE_CURRENT_LIST_DIR}/BillingUsage.cpp ${CMAKE_CURRENT_LIST_DIR}/BillingUsage.h
    ${CMAKE_CURRENT_LIST_DIR}/CloudNotesExport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BrowserSignIn.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserSignIn.h
    ${CMAKE_CURRENT_LIST_DIR}/EmailCodeError.h
    ${CMAKE_CURRENT_LIST_DIR}/EmailCodeSignIn.cpp ${CMAKE_CURRENT_LIST_DIR}/EmailCodeSignIn.h
    ${CMAKE_CURRENT_LIST_DIR}/EmailCodeSignInText.cpp ${CMAKE_CURRENT_LIST_DIR}/EmailCodeSignInText.h
    ${CMAKE_CURRENT_LIST_DIR}/NativeSignInHandshake.cpp ${CMAKE_CURRENT_LIST_DIR}/NativeSignInHandshake.h
    ${CMAKE_CURRENT_LIST_DIR}/SignInCapabilities.cpp ${CMAKE_CURRENT_LIST_DIR}/SignInCapabilities.h)
target_link_libraries(VelloraCloudIntegration PUBLIC Vellora::Platform Vellora::Diagnostics Notes::NotesLib)

# The payment hosts a billing page may use and the web application named when
# an address is refused: settings of the build.
set(VELLORA_CHECKOUT_HOST "checkout.pay.vellora.app" CACHE STRING "Host of the hosted checkout page")
set(VELLORA_PORTAL_HOST "billing.pay.vellora.app" CACHE STRING "Host of the billing portal page")
set(VELLORA_PAYMENT_HOST "pay.vellora.app" CACHE STRING "The vendor's payment host")
set(VELLORA_SECOND_PAYMENT_HOST "payments.vellora.app" CACHE STRING "The vendor's second payment host")
set(VELLORA_WEB_HOST "vellora.app" CACHE STRING "Host of the web application")
target_compile_definitions(VelloraCloudIntegration PRIVATE
    VELLORA_CHECKOUT_HOST="${VELLORA_CHECKOUT_HOST}"
    VELLORA_PORTAL_HOST="${VELLORA_PORTAL_HOST}"
    VELLORA_PAYMENT_HOST="${VELLORA_PAYMENT_HOST}"
    VELLORA_SECOND_PAYMENT_HOST="${VELLORA_SECOND_PAYMENT_HOST}"
    VELLORA_WEB_HOST="${VELLORA_WEB_HOST}")
