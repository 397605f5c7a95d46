# A bare OpenSSL client is the reference of the live-position sender's backlog.
bench_pkg_reference(openssl)
