# The realtime voice client of the cloud integration library: failures,
# session records, availability, tools, talk policy, navigation and history,
# the data-channel codecs and the peer interface.
target_sources(VelloraCloudIntegration PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DataChannelEventError.h
    ${CMAKE_CURRENT_LIST_DIR}/DataChannelJson.cpp ${CMAKE_CURRENT_LIST_DIR}/DataChannelJson.h
    ${CMAKE_CURRENT_LIST_DIR}/LiveServerEvent.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveServerEvent.h
    ${CMAKE_CURRENT_LIST_DIR}/LiveVoicePeer.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveVoicePeer.h
    ${CMAKE_CURRENT_LIST_DIR}/ProductServiceVoiceCloud.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RealtimeVoiceJson.cpp ${CMAKE_CURRENT_LIST_DIR}/RealtimeVoiceJson.h
    ${CMAKE_CURRENT_LIST_DIR}/TranscriptionServerEvent.cpp ${CMAKE_CURRENT_LIST_DIR}/TranscriptionServerEvent.h
    ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudAvailability.cpp ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudAvailability.h
    ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudClient.cpp ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudClient.h
    ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudClientOperations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudFailure.cpp ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudFailure.h
    ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudNavigation.cpp ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudNavigation.h
    ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudRequestRules.h
    ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudSession.cpp ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudSession.h
    ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudTalkHistory.cpp ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudTalkHistory.h
    ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudTalkPolicy.cpp ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudTalkPolicy.h
    ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudTool.cpp ${CMAKE_CURRENT_LIST_DIR}/VoiceCloudTool.h)
