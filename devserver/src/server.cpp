/*
 * Builds the HTTP server over an open store. The constructor creates the shared Services using the
 * store's link key and registers each route domain under /api, plus the /__dev routes when faults
 * are enabled. It then installs the hooks for the body-size limit, JSON error bodies, request
 * logging and fault injection. bind picks the port and records the public base URL, after which
 * run blocks while serving.
 */
#include "server.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "routes/routes.h"
#include "store.h"

namespace zuvo::devserver {

namespace {

// Sets both the status and the body, using the shared errorBody JSON.
void sendError(httplib::Response& res, int status, std::string_view message) {
    res.status = status;
    res.set_content(json::serialize(errorBody(message)), "application/json; charset=utf-8");
}

}  // namespace

PlatformServer::PlatformServer(const Config& config, Db& db) : config_(config) {
    // linkKey throws when the store has no key, so construction fails on a store that has never
    // been seeded.
    services_ = std::make_unique<Services>(db, clock_, config_, faults_, linkKey(db));

    Api api(http_, *services_, "/api");
    addAuthRoutes(api);
    addDeviceRoutes(api);
    addRegistrationRoutes(api);
    addRegionsRoutes(api);
    addAttachmentRoutes(api);
    addOrderRoutes(api);
    if (config_.enableFaults) {
        Api dev(http_, *services_, "/__dev");
        addDevRoutes(dev);
    }
    installHooks();
}

void PlatformServer::installHooks() {
    http_.set_payload_max_length(config_.maxBodyBytes);

    // Answers that httplib makes itself (unknown route, body too large) get the error body too.
    http_.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // A response that already carries a body keeps it. Only bodiless responses, such as
            // httplib's own 404 and 413, get the Arabic error body.
            if (!res.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            switch (res.status) {
                case 404:
                    sendError(res, 404, "المسار غير موجود.");
                    break;
                case 413:
                    sendError(res, 413, "حجم الطلب أكبر من المسموح.");
                    break;
                default:
                    sendError(res, res.status, "حدثت مشكلة. حاول مرة أخرى.");
            }
            return httplib::Server::HandlerResponse::Handled;
        }));

    // The log names the route and the outcome only: no bodies, queries or headers, which may
    // carry passwords, tokens and codes.
    http_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::cerr << req.method << ' ' << req.path << ' ' << res.status << std::endl;
    });

    if (config_.enableFaults) {
        // Runs before routing. /__dev paths are exempt, so the fault controls stay reachable while
        // faults are active.
        http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (req.path.rfind("/__dev/", 0) == 0) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            auto fault = faults_.take(req.method, req.path);
            if (!fault) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            // A fault can delay the request, fail it, or do both.
            if (fault->delayMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
            }
            // Status 0 means a delay-only fault, so the request goes on to its route after the
            // sleep.
            if (fault->status == 0) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            sendError(res, fault->status, "خطأ مفتعل للاختبار.");
            return httplib::Server::HandlerResponse::Handled;
        });
    }
}

int PlatformServer::bind() {
    int port = config_.port;
    // Port 0 asks httplib for any free port, and bind_to_any_port returns the port it chose.
    if (port == 0) {
        port = http_.bind_to_any_port(config_.host);
    } else if (!http_.bind_to_port(config_.host, port)) {
        port = -1;
    }
    if (port > 0) {
        const bool v6 = config_.host.find(':') != std::string::npos;
        services_->publicBase =
            "http://" + (v6 ? "[" + config_.host + "]" : config_.host) + ":" + std::to_string(port);
    }
    return port;
}

bool PlatformServer::run() {
    return http_.listen_after_bind();
}

void PlatformServer::stop() {
    http_.stop();
}

}  // namespace zuvo::devserver
