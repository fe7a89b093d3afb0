#pragma once
// The local resources' requests and responses, and the main frame's responses as the engine reports
// them.

#include <map>
#include <string>

#include "com_object.h"

namespace standin {

struct Response {
    Header header;
    IStream* content;
    int status;
    std::wstring reason;
    std::wstring headers;
};

struct RequestHeaders {
    Header header;
    std::map<std::wstring, std::wstring> values;
};

// Request headers of these names and values (looked up without regard to case).
ICoreWebView2HttpRequestHeaders* make_request_headers(std::map<std::wstring, std::wstring> values);

struct Request {
    Header header;
    std::wstring uri;
    std::wstring method;
    ICoreWebView2HttpRequestHeaders* headers;
};

ICoreWebView2WebResourceRequest* make_request(std::wstring method, std::wstring uri,
                                              std::map<std::wstring, std::wstring> headers);

struct ResourceArgs {
    Header header;
    ICoreWebView2WebResourceRequest* request;
    ICoreWebView2WebResourceResponse* response = nullptr;
};

ICoreWebView2WebResourceRequestedEventArgs* make_resource_args(
    ICoreWebView2WebResourceRequest* request);

// A response as the engine received it: its status and one Content-Length header, if any.
struct ResponseView {
    Header header;
    int status;
    std::map<std::wstring, std::wstring> values;
};

// The view and its headers are one object seen through two interfaces.
ICoreWebView2WebResourceResponseView* make_response_view(int status, const std::wstring& length);

struct ResponseReceivedArgs {
    Header header;
    ICoreWebView2WebResourceRequest* request;
    ICoreWebView2WebResourceResponseView* response;
};

ICoreWebView2WebResourceResponseReceivedEventArgs* make_response_received_args(
    ICoreWebView2WebResourceRequest* request, ICoreWebView2WebResourceResponseView* response);

std::string read_stream(IStream* stream);

}  // namespace standin
