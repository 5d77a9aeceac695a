# Account services (sign-in, billing, account actions) of the cloud
# integration library.
target_sources(VelloraCloudIntegration PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/EmailCodeError.h
    ${CMAKE_CURRENT_LIST_DIR}/EmailCodeSignInText.cpp ${CMAKE_CURRENT_LIST_DIR}/EmailCodeSignInText.h
    ${CMAKE_CURRENT_LIST_DIR}/NativeSignInHandshake.cpp ${CMAKE_CURRENT_LIST_DIR}/NativeSignInHandshake.h)
target_link_libraries(VelloraCloudIntegration PUBLIC Vellora::Platform)
