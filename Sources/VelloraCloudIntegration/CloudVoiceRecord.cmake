# The record-mode voice client of the cloud integration library: its wire
# records, the source manifest, the session operations and the presigned
# upload.
target_sources(VelloraCloudIntegration PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceClient.cpp ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceClient.h
    ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceHistory.cpp ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceHistory.h
    ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceRequestRules.h
    ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceSession.cpp ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceSession.h
    ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceSessionOperations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceSnapshot.cpp ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceSnapshot.h
    ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceSource.cpp ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceSource.h
    ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceSourceManifest.cpp ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceSourceManifest.h
    ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceStorageHost.cpp ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceStorageHost.h
    ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceUpload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceUploadCapability.cpp ${CMAKE_CURRENT_LIST_DIR}/CloudVoiceUploadCapability.h
    ${CMAKE_CURRENT_LIST_DIR}/ProductServiceVoice.cpp)

# The object storage's public domain in the bucket-host rule of presigned
# upload addresses: a setting of the build.
set(VELLORA_OBJECT_STORAGE_DOMAIN "amazonaws.com" CACHE STRING "Public domain of the object storage of presigned uploads")
target_compile_definitions(VelloraCloudIntegration PRIVATE VELLORA_OBJECT_STORAGE_DOMAIN="${VELLORA_OBJECT_STORAGE_DOMAIN}")
